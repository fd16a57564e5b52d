// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the built Windows programs and the installer as Windows reads them:
// the application manifest through the system's activation contexts (so a
// manifest Windows would not parse fails here too), the subsystem version
// from the file's header, the icon images through the system's icon loader,
// and the installer's version information as Explorer shows it.
// The paths come from packaging/CMakeLists.txt.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include "md2conv_version.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Program {
  const char* name;
  const wchar_t* path;
};

const Program kPrograms[] = {
    {"md2conv.exe", MD2CONV_WINDOW_PROGRAM},
    {"md2conv-cli.exe", MD2CONV_CLI_PROGRAM},
};

std::string Narrow(const std::wstring& wide) {
  return std::string(wide.begin(), wide.end());  // the values read here are ASCII
}

// The activation context of the program's manifest (resource 1 of type 24).
class ManifestContext {
 public:
  explicit ManifestContext(const wchar_t* program) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program;
    request.lpResourceName = MAKEINTRESOURCEW(1);
    context_ = ::CreateActCtxW(&request);
    error_ = context_ == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  }
  ~ManifestContext() {
    if (context_ != INVALID_HANDLE_VALUE) ::ReleaseActCtx(context_);
  }
  ManifestContext(const ManifestContext&) = delete;
  ManifestContext& operator=(const ManifestContext&) = delete;

  bool ok() const { return context_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }

  // A value under <windowsSettings>, as the program sees it; empty if none.
  std::string Setting(const wchar_t* name_space, const wchar_t* name) const {
    wchar_t value[256] = {};
    SIZE_T written = 0;
    if (!::QueryActCtxSettingsW(0, context_, name_space, name, value, std::size(value), &written))
      return {};
    return Narrow(value);
  }

  // The supportedOS identifiers. Windows 10 since version 1903 (and Wine)
  // give each element a MaxVersionTested field, which older headers lack:
  // the size of the answer tells which layout it is.
  std::vector<GUID> SupportedOs() const {
    struct Element {
      GUID id;
      DWORD type;
    };
    struct ElementWithMaxVersion {
      GUID id;
      DWORD type;
      ULONGLONG max_version_tested;
    };
    std::vector<unsigned char> buffer(4096);
    SIZE_T size = 0;
    if (!::QueryActCtxW(0, context_, nullptr, CompatibilityInformationInActivationContext,
                        buffer.data(), buffer.size(), &size))
      return {};
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    const bool with_max_version =
        size == alignof(ElementWithMaxVersion) + count * sizeof(ElementWithMaxVersion);
    const std::size_t first = with_max_version ? alignof(ElementWithMaxVersion) : sizeof count;
    const std::size_t stride = with_max_version ? sizeof(ElementWithMaxVersion) : sizeof(Element);
    std::vector<GUID> ids;
    for (DWORD i = 0; i < count; ++i) {
      Element element{};
      std::memcpy(&element, buffer.data() + first + i * stride, sizeof element);
      if (element.type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) ids.push_back(element.id);
    }
    return ids;
  }

  ACTCTX_REQUESTED_RUN_LEVEL RunLevel() const {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION info{};
    SIZE_T needed = 0;
    if (!::QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &info,
                        sizeof info, &needed))
      return ACTCTX_RUN_LEVEL_UNSPECIFIED;
    return info.RunLevel;
  }

  // The identities of the assemblies the manifest depends on, as Windows
  // found them ("Name,attribute=value,...").
  std::vector<std::string> Dependencies() const {
    std::vector<std::string> identities;
    for (DWORD index = 2;; ++index) {  // 1 is the program itself
      std::vector<unsigned char> buffer(8192);
      SIZE_T needed = 0;
      if (!::QueryActCtxW(0, context_, &index, AssemblyDetailedInformationInActivationContext,
                          buffer.data(), buffer.size(), &needed))
        break;
      const auto* info =
          reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
      if (!info->lpAssemblyEncodedAssemblyIdentity) break;
      identities.push_back(Narrow(info->lpAssemblyEncodedAssemblyIdentity));
    }
    return identities;
  }

 private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
};

constexpr const wchar_t* kSettings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr const wchar_t* kSettings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
// The one supportedOS identifier of Windows 10 and Windows 11.
constexpr GUID kWindows10 = {
    0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};

TEST(WindowsPrograms, ManifestAsWindowsReadsIt) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ManifestContext manifest(program.path);
    ASSERT_TRUE(manifest.ok()) << "no manifest Windows can read, error " << manifest.error();
    EXPECT_EQ(manifest.Setting(kSettings2016, L"longPathAware"), "true");
    EXPECT_EQ(manifest.Setting(kSettings2016, L"dpiAwareness"), "PerMonitorV2, PerMonitor");
    EXPECT_EQ(manifest.Setting(kSettings2005, L"dpiAware"), "true/pm");
    EXPECT_EQ(manifest.RunLevel(), ACTCTX_RUN_LEVEL_AS_INVOKER);
    const auto os = manifest.SupportedOs();
    ASSERT_EQ(os.size(), 1u) << "supported Windows versions";
    EXPECT_TRUE(IsEqualGUID(os[0], kWindows10)) << "supportedOS is not Windows 10 and 11";
    const auto dependencies = manifest.Dependencies();
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0].rfind("Microsoft.Windows.Common-Controls,", 0), 0u)
        << dependencies[0];
    EXPECT_NE(dependencies[0].find("version=\"6."), std::string::npos) << dependencies[0];
  }
}

// The subsystem version is the oldest Windows that starts the program:
// Windows 10, as the manifest says and as the imports need.
TEST(WindowsPrograms, SubsystemVersionIsWindows10) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    std::ifstream file(program.path, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read the program";
    IMAGE_DOS_HEADER dos{};
    file.read(reinterpret_cast<char*>(&dos), sizeof dos);
    IMAGE_NT_HEADERS64 nt{};
    file.seekg(dos.e_lfanew);
    file.read(reinterpret_cast<char*>(&nt), sizeof nt);
    ASSERT_TRUE(file && nt.Signature == IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.OptionalHeader.MajorSubsystemVersion, 10);
    EXPECT_EQ(nt.OptionalHeader.MinorSubsystemVersion, 0);
    EXPECT_EQ(nt.OptionalHeader.MajorOperatingSystemVersion, 10);
  }
}

struct ModuleCloser {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleCloser>;

Module LoadAsData(const wchar_t* path) {
  return Module(
      ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

#pragma pack(push, 2)
struct GroupIconEntry {  // an entry of an RT_GROUP_ICON resource
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
  *reinterpret_cast<LPWSTR*>(found) = name;
  return FALSE;
}

// The size of each image of the program's first icon, each loaded by the
// system's icon loader (0 for an image it cannot load).
std::vector<int> IconSizes(const wchar_t* path) {
  const Module module = LoadAsData(path);
  if (!module) return {};
  LPWSTR group_name = nullptr;
  ::EnumResourceNamesW(module.get(), MAKEINTRESOURCEW(14), FirstName,  // RT_GROUP_ICON
                       reinterpret_cast<LONG_PTR>(&group_name));
  if (!group_name) return {};
  HRSRC group = ::FindResourceW(module.get(), group_name, MAKEINTRESOURCEW(14));
  const auto* header =
      static_cast<const WORD*>(::LockResource(::LoadResource(module.get(), group)));
  if (!header) return {};
  const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 3);
  std::vector<int> sizes;
  for (WORD i = 0; i < header[2]; ++i) {
    const int size = entries[i].width == 0 ? 256 : entries[i].width;
    HRSRC image =
        ::FindResourceW(module.get(), MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));
    auto* bits = static_cast<BYTE*>(::LockResource(::LoadResource(module.get(), image)));
    HICON icon = bits ? ::CreateIconFromResourceEx(bits, ::SizeofResource(module.get(), image),
                                                   TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR)
                      : nullptr;
    ICONINFO info{};
    int loaded = 0;
    if (icon && ::GetIconInfo(icon, &info)) {
      BITMAP bitmap{};
      ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      loaded = bitmap.bmWidth;
      if (info.hbmColor) ::DeleteObject(info.hbmColor);
      if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    if (icon) ::DestroyIcon(icon);
    sizes.push_back(loaded == size ? size : 0);
  }
  return sizes;
}

// Explorer picks the image that fits each view and scale; every size it
// asks for is there, so none is an enlargement.
TEST(WindowsPrograms, IconsFrom16To256Pixels) {
  const std::vector<int> expected = {16, 24, 32, 48, 64, 128, 256};
  EXPECT_EQ(IconSizes(MD2CONV_WINDOW_PROGRAM), expected) << "md2conv.exe";
  EXPECT_EQ(IconSizes(MD2CONV_INSTALLER), expected) << "the installer";
}

// A value of the version information's strings, in its first language.
std::string VersionValue(const std::vector<char>& info, const char* name) {
  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation)
    return {};
  char key[64];
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                translation->code_page, name);
  char* value = nullptr;
  if (!::VerQueryValueA(info.data(), key, reinterpret_cast<void**>(&value), &length)) return {};
  return std::string(value, length > 0 ? length - 1 : 0);
}

TEST(WindowsPrograms, InstallerCarriesItsVersion) {
  const DWORD size = ::GetFileVersionInfoSizeW(MD2CONV_INSTALLER, nullptr);
  ASSERT_NE(size, 0u)
      << "the installer has no version information (or is not built: cpack -G NSIS)";
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(MD2CONV_INSTALLER, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(MD2CONV_VERSION_MINOR, MD2CONV_VERSION_MAJOR));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, MD2CONV_VERSION_PATCH));
  EXPECT_EQ(VersionValue(info, "ProductName"), "md2conv");
  EXPECT_EQ(VersionValue(info, "FileVersion"), MD2CONV_VERSION);
  EXPECT_EQ(VersionValue(info, "ProductVersion"), MD2CONV_VERSION);
  EXPECT_EQ(VersionValue(info, "FileDescription"), "md2conv " MD2CONV_VERSION " installer");
}

}  // namespace
