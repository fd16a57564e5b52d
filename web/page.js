// SPDX-License-Identifier: GPL-3.0-or-later
'use strict';
// The page is a view of the converter session, which is compiled from the
// project's C++ to WebAssembly. It builds its controls, their names, labels,
// shortcuts and ids from the session's control table alone, passes each
// thing the user does to the session, and draws the one value the session
// gives back (Render). Every rule of the conversion, the editing, the
// statuses and the flow is the session's.
//
// The controls are laid out as a web page, not as the window: the table's
// groups (the row lists, the frames, the edit row) are blocks that follow
// the page's width, and within a frame the controls that stand side by side
// in the window form a row. A control is drawn while the session shows it
// and it lies inside the window's area: in the reduced view that is the
// Actions frame alone.

(function () {
  let core = null;
  let session = null;
  let table = [];
  const rowOf = {};     // the table's rows by role
  const elements = {};  // by role: the element placed
  const inputs = {};    // by role: the element that takes input
  const lists = {};     // by role: the row lists' own drawing state
  const blocks = [];    // the blocks of the form, each with the roles it holds
  const bandOf = {};    // by role: the roles that stand in the same row
  let lastView = null;
  // Where the browser lets the page open and write the user's own files
  // (the File System Access API), Load and Save use it; elsewhere Load uses
  // the file input and Save gives a download.
  const kOwnFiles = typeof window.showOpenFilePicker === 'function' &&
                    typeof window.showSaveFilePicker === 'function';
  // The file the rows were opened from, where the browser gave a handle,
  // and the handle of the file last handed to the session, which becomes
  // the former once the session takes its rows (at once, or after "Save
  // changes?").
  let openHandle = null;
  let offeredHandle = null;
  let md2Revision = -1;
  // The screen's height in CSS pixels, which no list is higher than.
  const screenHeight = window.screen.height || 1080;
  let stopped = false;  // the converter aborted (Stop)

  function Decode(base64) {
    const text = atob(base64.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The decimal separator of the browser's language, as the window takes
  // the system's.
  function DecimalSeparator() {
    const parts = new Intl.NumberFormat(navigator.language).formatToParts(1.5);
    const decimal = parts.find((part) => part.type === 'decimal');
    return decimal ? decimal.value : '.';
  }

  // --- Creating the controls from the table --------------------------------

  function Picture(name) {
    const symbol = document.getElementById('picture-' + name);
    const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    svg.setAttribute('shape-rendering', 'crispEdges');
    svg.setAttribute('width', symbol.dataset.width);
    svg.setAttribute('height', symbol.dataset.height);
    const use = document.createElementNS('http://www.w3.org/2000/svg', 'use');
    use.setAttribute('href', '#picture-' + name);
    svg.appendChild(use);
    return svg;
  }

  // The rows of the table that name `role` in their `labels` column.
  function CaptionOf(role) {
    return table.find((row) => row.labels === role) || null;
  }

  function NewControl(row) {
    let element;
    let input = null;
    switch (row.kind) {
      case 'picture-button': {
        element = input = document.createElement('button');
        element.type = 'button';
        element.appendChild(Picture(row.picture));
        // The button's caption is its name: what a reader says is what the
        // page shows.
        const caption = document.createElement('span');
        caption.textContent = row.readerName;
        element.appendChild(caption);
        if (row.shortcut) element.setAttribute('aria-keyshortcuts', KeysOf(row.shortcut));
        break;
      }
      case 'text-box':
      case 'locked-text-box':
        element = input = document.createElement('input');
        element.type = 'text';
        element.spellcheck = false;
        element.autocomplete = 'off';
        element.readOnly = row.kind === 'locked-text-box';
        break;
      case 'frame': {
        element = document.createElement('div');
        element.classList.add('frame');
        element.setAttribute('role', 'group');
        const caption = document.createElement('span');
        caption.className = 'frame-caption';
        caption.id = row.role + '-caption';
        element.appendChild(caption);
        element.setAttribute('aria-labelledby', caption.id);
        break;
      }
      case 'option-button': {
        element = document.createElement('label');
        element.classList.add('option');
        input = document.createElement('input');
        input.type = 'radio';
        input.name = row.container || 'options';
        input.id = row.role;
        element.appendChild(input);
        element.appendChild(document.createElement('span'));
        element.id = row.role + '-choice';
        break;
      }
      case 'label':
      case 'status-label':
        // A caption that names a box is that box's label.
        element = document.createElement(row.labels ? 'label' : 'span');
        if (row.labels) element.htmlFor = row.labels;
        element.classList.add('label');
        if (row.kind === 'status-label') element.classList.add('status-label');
        break;
      case 'list-box':
        element = input = document.createElement('div');
        element.classList.add('list');
        element.setAttribute('role', 'listbox');
        element.tabIndex = 0;
        element.appendChild(document.createElement('div')).className = 'list-rows';
        break;
      default:
        return null;
    }
    if (!element.id) element.id = row.role;
    element.classList.add('control');
    element.dataset.role = row.role;
    if (input && row.readerName && row.kind !== 'picture-button') {
      input.setAttribute('aria-label', row.readerName);
    }
    return {element, input};
  }

  // The controls of one container as rows of the page: a control whose
  // middle lies within the height of a row's first control stands beside
  // it in the window, and shares its row, from left to right; the rows go
  // from top to bottom.
  function Bands(rows) {
    const sorted = [...rows].sort((a, b) => a.top - b.top || a.left - b.left);
    const bands = [];
    for (const row of sorted) {
      const band = bands[bands.length - 1];
      const middle = row.top + row.height / 2;
      if (band && middle >= band.top && middle < band.bottom) {
        band.rows.push(row);
      } else {
        bands.push({rows: [row], top: row.top, bottom: row.top + row.height});
      }
    }
    for (const band of bands) {
      band.rows.sort((a, b) => a.left - b.left);
      for (const row of band.rows) bandOf[row.role] = band.rows.map((other) => other.role);
    }
    return bands;
  }

  // A plain label beside a picture button only names the button, which
  // shows its caption itself on the page.
  function NamesAButton(row, band) {
    return row.kind === 'label' && !row.labels &&
           band.rows.some((other) => other.kind === 'picture-button');
  }

  function Place(row, parent) {
    const made = NewControl(row);
    if (!made) return;
    elements[row.role] = made.element;
    inputs[row.role] = made.input;
    parent.appendChild(made.element);
  }

  function FillFrame(frame) {
    const children = table.filter((row) => row.container === frame.role);
    // The keyboard order is the table's Tab column, which within a frame
    // goes as its rows do.
    for (const band of Bands(children)) {
      const line = document.createElement('div');
      line.className = 'band';
      elements[frame.role].appendChild(line);
      for (const row of band.rows) {
        if (NamesAButton(row, band)) continue;
        Place(row, line);
      }
    }
  }

  function NewBlock(className, roles) {
    const block = document.createElement('div');
    block.className = 'block ' + className;
    blocks.push({element: block, roles});
    return block;
  }

  function CreateControls() {
    const form = document.getElementById('form');
    for (const row of table) rowOf[row.role] = row;
    const top = table.filter((row) => !row.container && row.kind !== 'file-dialog')
                    .sort((a, b) => a.tab - b.tab);
    const listRows = top.filter((row) => row.kind === 'list-box');
    const frameRows = top.filter((row) => row.kind === 'frame');
    const editRows = top.filter((row) => row.kind !== 'list-box' && row.kind !== 'frame');
    const listBlock = NewBlock('lists', listRows.map((row) => row.role));
    const sideBlock = NewBlock('side', frameRows.map((row) => row.role));
    const editBlock = NewBlock('edit-row', editRows.map((row) => row.role));
    for (const row of listRows) Place(row, listBlock);
    for (const row of frameRows) {
      Place(row, sideBlock);
      FillFrame(row);
    }
    // The edit row as the window has it, its caption first.
    for (const band of Bands(editRows)) {
      for (const row of band.rows) Place(row, editBlock);
    }
    const caption = editRows.find((row) => row.kind === 'label' && !row.labels);
    if (caption) {
      editBlock.setAttribute('role', 'group');
      editBlock.setAttribute('aria-labelledby', caption.role);
    }
    // The blocks go in the keyboard order of their first controls.
    const first = (block) => Math.min(...block.roles.map((role) => rowOf[role].tab));
    for (const block of [...blocks].sort((a, b) => first(a) - first(b))) {
      form.appendChild(block.element);
    }
    for (const row of listRows) lists[row.role] = NewListState(row.role);
  }

  // --- The row lists: only the rows in view are elements -------------------

  function NewListState(role) {
    const element = elements[role];
    return {
      role,
      element,
      rows: element.querySelector('.list-rows'),
      count: 0,
      selected: -1,
      revision: -1,
      rowHeight: 0,
      shown: false,
      // Where the list is scrolled to and how high its rows' area is, kept
      // here so that drawing never waits for the browser to lay out the page.
      scrollTop: 0,
      viewHeight: 0,
      drawn: '',  // which rows were drawn last, and with what selection
    };
  }

  function RowHeight(list) {
    if (!list.rowHeight) {
      list.rowHeight =
          parseFloat(getComputedStyle(list.element).getPropertyValue('--list-row-height')) || 22;
    }
    return list.rowHeight;
  }

  function OptionId(list, position) {
    return list.element.id + '-row-' + position;
  }

  // Draws the rows that can be seen, and a few around them, from the rows
  // the session holds.
  function DrawRows(list) {
    const height = RowHeight(list);
    const extra = 8;
    // Before the list's height is known (it was never shown), as many rows
    // as another list holds, or the screen; the list's resize observer then
    // draws its own.
    const view = list.viewHeight ||
                 Math.max(...Object.values(lists).map((other) => other.viewHeight)) ||
                 screenHeight;
    const first = Math.max(0, Math.floor(list.scrollTop / height) - extra);
    const last = Math.min(list.count, Math.ceil((list.scrollTop + view) / height) + extra);
    // Nothing to draw again when the same rows stand in view as last time.
    const drawn = [first, last, list.revision, list.selected].join(' ');
    if (drawn === list.drawn) return;
    list.drawn = drawn;
    const texts = last > first ? session.Rows(list.role, first, last - first) : [];
    const options = list.rows.children;
    while (options.length < texts.length) {
      const option = document.createElement('div');
      option.className = 'list-row';
      option.setAttribute('role', 'option');
      list.rows.appendChild(option);
    }
    while (options.length > texts.length) list.rows.lastChild.remove();
    for (let i = 0; i < texts.length; ++i) {
      const position = first + i;
      const option = options[i];
      SetProperty(option, 'id', OptionId(list, position));
      SetStyle(option, 'top', position * height + 'px');
      SetProperty(option, 'textContent', texts[i]);
      option.dataset.position = String(position);
      // An empty row is read out as such rather than as nothing.
      if (texts[i] === '') {
        option.setAttribute('aria-label', core.kEmptyRowReaderName);
      } else {
        option.removeAttribute('aria-label');
      }
      option.setAttribute('aria-posinset', String(position + 1));
      option.setAttribute('aria-setsize', String(list.count));
      option.setAttribute('aria-selected', position === list.selected ? 'true' : 'false');
    }
    if (list.selected >= first && list.selected < last) {
      list.element.setAttribute('aria-activedescendant', OptionId(list, list.selected));
    } else {
      list.element.removeAttribute('aria-activedescendant');
    }
  }

  function ScrollTo(list, top) {
    if (top === list.scrollTop) return;
    list.element.scrollTop = top;
    list.scrollTop = list.element.scrollTop;
  }

  function ScrollIntoView(list, position) {
    if (position < 0) return;
    const height = RowHeight(list);
    const top = position * height;
    const view = list.element.clientHeight;
    if (top < list.scrollTop) {
      ScrollTo(list, top);
    } else if (top + height > list.scrollTop + view) {
      ScrollTo(list, top + height - view);
    }
  }

  function RenderList(list, state, shown) {
    const newRows = state.revision !== list.revision;
    list.count = state.count;
    list.revision = state.revision;
    SetStyle(list.rows, 'height', state.count * RowHeight(list) + 'px');
    // Shown again: where it was scrolled to (setting it makes the browser
    // lay the page out at once, so only where there is a place to go back
    // to). Its height on the page comes from its resize observer, once the
    // browser has laid the page out.
    if (shown && !list.shown && list.scrollTop > 0) list.element.scrollTop = list.scrollTop;
    list.shown = shown;
    if (newRows && state.replaced) ScrollTo(list, 0);
    const moved = state.selected !== list.selected;
    list.selected = state.selected;
    if (moved && shown) ScrollIntoView(list, state.selected);
    DrawRows(list);
  }

  // The position a key moves the selection to, as a list box does; null for
  // a key that does not move it.
  function KeyTarget(list, key) {
    const page = Math.max(1, Math.floor(list.element.clientHeight / RowHeight(list)) - 1);
    const from = list.selected;
    const last = list.count - 1;
    if (last < 0) return null;
    switch (key) {
      case 'ArrowDown':
        return from < 0 ? 0 : Math.min(last, from + 1);
      case 'ArrowUp':
        return from < 0 ? 0 : Math.max(0, from - 1);
      case 'PageDown':
        return from < 0 ? 0 : Math.min(last, from + page);
      case 'PageUp':
        return from < 0 ? 0 : Math.max(0, from - page);
      case 'Home':
        return 0;
      case 'End':
        return last;
      default:
        return null;
    }
  }

  function Select(list, position) {
    session.SelectRow(list.role, position);
  }

  // --- Drawing the session's view ------------------------------------------

  // These change the page only where the view changed, so that drawing the
  // same view again costs the browser nothing.
  function SetStyle(element, property, value) {
    if (element.style[property] !== value) element.style[property] = value;
  }

  function SetProperty(element, property, value) {
    if (element[property] !== value) element[property] = value;
  }

  function SetTitle(element, title) {
    if (title) {
      SetProperty(element, 'title', title);
    } else if (element.hasAttribute('title')) {
      element.removeAttribute('title');
    }
  }

  // Whether the session shows `role` now: shown by the view, inside its
  // frame's shown area, and within the window's area, as the window's
  // edges cut off what lies beyond them.
  function Drawn(view, role) {
    const row = rowOf[role];
    const control = view.controls[row.control];
    if (!control.visible) return false;
    if (row.container) return Drawn(view, row.container);
    return control.left >= 0 && control.top >= 0 &&
           control.left + control.width <= view.windowWidth &&
           control.top + control.height <= view.windowHeight;
  }

  // Draws everything the session says the page shows now.
  function Render(view) {
    lastView = view;
    // Only a Load gives the list of the file's rows new rows: the rows of
    // the file offered. That is the list of the first list control.
    const loaded = view.lists[table.find((row) => row.kind === 'list-box').role];
    if (loaded.revision !== md2Revision) {
      md2Revision = loaded.revision;
      openHandle = offeredHandle;
    }
    if (view.title) {
      SetProperty(document, 'title', view.title);
      SetProperty(document.getElementById('title'), 'textContent', view.title);
    }
    const drawn = {};
    for (const row of table) {
      const element = elements[row.role];
      if (!element) continue;
      const control = view.controls[row.control];
      const input = inputs[row.role];
      drawn[row.role] = Drawn(view, row.role);
      SetProperty(element, 'hidden', !drawn[row.role]);
      if (input) {
        SetProperty(input, 'disabled', !control.enabled);
      } else if (element.classList.contains('disabled') === control.enabled) {
        element.classList.toggle('disabled', !control.enabled);
      }
      SetTitle(element, control.tooltip);
      switch (row.kind) {
        case 'frame':
          SetProperty(element.firstChild, 'textContent', control.text);
          break;
        case 'option-button':
          SetProperty(element.lastChild, 'textContent', control.text);
          SetProperty(input, 'checked', control.checked);
          break;
        case 'label':
        case 'status-label':
          SetProperty(element, 'textContent', control.text);
          break;
        case 'text-box':
        case 'locked-text-box':
          SetProperty(input, 'value', control.text);
          break;
      }
    }
    // A row of a frame, or a whole block, with nothing drawn takes no room.
    for (const band of document.querySelectorAll('#form .band')) {
      SetProperty(band, 'hidden', [...band.children].every((child) => child.hidden));
    }
    for (const block of blocks) {
      SetProperty(block.element, 'hidden', block.roles.every((role) => !drawn[role]));
    }
    const withLists = Object.keys(lists).some((role) => drawn[role]);
    document.getElementById('form').classList.toggle('with-lists', withLists);
    for (const list of Object.values(lists)) {
      RenderList(list, view.lists[list.role], drawn[list.role]);
    }
    SetProperty(document.getElementById('message'), 'textContent', view.failure);
    RenderQuestion(view);
    if (view.focus && inputs[view.focus]) inputs[view.focus].focus();
  }

  // The question the session waits for, as a modal dialog that is open
  // exactly while the view has it, in the session's words. Opening it moves
  // the focus into it; on closing, the focus goes back to where it was.
  function RenderQuestion(view) {
    const dialog = document.getElementById('save-changes');
    const asking = view.question === 'save-changes';
    SetProperty(document.getElementById('save-changes-title'), 'textContent', view.questionTitle);
    SetProperty(document.getElementById('save-changes-text'), 'textContent', view.questionText);
    if (asking && !dialog.open) dialog.showModal();
    if (!asking && dialog.open) dialog.close();
  }

  // --- Passing the user's intents to the session ---------------------------

  // Runs one thing the user did, then draws the outcome and answers what the
  // session asks for next: an open name from the file chooser, or a save
  // name. A question stays open in its dialog until the user answers it.
  //
  // The converter stops for good when its memory runs out (the WebAssembly
  // aborts): that is said on the page rather than left to the console, and
  // every control is disabled, so that nothing seems to work that does not.
  function Do(step) {
    if (stopped) return;
    try {
      step();
      Answer();
    } catch {
      Stop();
    }
  }

  // The abort's own words are for developers ("Aborted(). Build with ..."):
  // the page says what it means for the user.
  function Stop() {
    stopped = true;
    const dialog = document.getElementById('save-changes');
    if (dialog.open) dialog.close();
    for (const input of Object.values(inputs)) {
      if (input) input.disabled = true;
    }
    document.getElementById('message').textContent =
        'The converter has stopped: this browser gave it no more memory. ' +
        'Reload the page to go on; what was not saved is lost.';
  }

  // The same for a step that asks for no file (a selection, a key released,
  // a value typed): it only draws, so that a file chooser still open is
  // not asked for again.
  function Show(step) {
    step();
    Render(session.View());
  }

  function Answer() {
    const view = session.View();
    Render(view);
    const request = view.fileRequest;
    if (!request) return;
    if (request.kind === 'open') {
      if (kOwnFiles) {
        PickToOpen(request);
      } else {
        ChooseWithInput(request);
      }
    } else if (kOwnFiles) {
      PickToSave(request);
    } else {
      Download(session.SaveBytes(), request.fileName);
      Answer();
    }
  }

  function ChooseWithInput(request) {
    const chooser = document.getElementById('load-file');
    chooser.accept = AcceptOf(request.filter).join(',');
    chooser.value = '';
    chooser.click();
  }

  // The file types a chooser offers for a dialog's filter, first entry
  // first ("Gp3 2k Magicdata(*.md2)|*.md2|" gives [".md2"]).
  function AcceptOf(filter) {
    return FilterEntries(filter).flatMap((entry) => entry.extensions);
  }

  // A dialog's filter as its entries: a description and its extensions.
  function FilterEntries(filter) {
    const parts = filter.split('|');
    const entries = [];
    for (let i = 0; i + 1 < parts.length; i += 2) {
      const extensions = parts[i + 1].split(';')
                             .filter((pattern) => pattern.startsWith('*.'))
                             .map((pattern) => pattern.slice(1));
      if (extensions.length > 0) entries.push({description: parts[i], extensions});
    }
    return entries;
  }

  // The same as the types a File System Access picker offers; the picker
  // still offers all files besides them.
  function PickerTypes(filter) {
    return FilterEntries(filter).map((entry) => ({
      description: entry.description,
      accept: {'application/octet-stream': entry.extensions},
    }));
  }

  // The bytes of the last download, until the browser has taken them: one
  // at a time, since a file of the largest size takes 256 MiB of the
  // browser's memory for blobs, which is not without end.
  let lastDownload = null;

  function Download(bytes, name, type) {
    if (lastDownload) URL.revokeObjectURL(lastDownload);
    const url = URL.createObjectURL(new Blob([bytes], {type: type || 'application/octet-stream'}));
    lastDownload = url;
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => {
      URL.revokeObjectURL(url);
      if (lastDownload === url) lastDownload = null;
    }, 60000);
  }

  function Reason(error) {
    return (error && (error.message || error.name)) || String(error);
  }

  // Reads a file, or of a file larger than a magic data file may be, only
  // enough for the session to refuse it.
  async function ReadBytes(file) {
    return new Uint8Array(await file.slice(0, core.kMaxFileBytes + 1).arrayBuffer());
  }

  // Reads a chosen or dropped file and hands its bytes to the session.
  async function Open(file, handle) {
    if (stopped) return;
    performance.mark('md2conv-load-start');
    let bytes;
    try {
      bytes = await ReadBytes(file);
    } catch (error) {
      Do(() => session.OpenFailed(file.name, Reason(error)));
      return;
    }
    offeredHandle = handle || null;
    Do(() => session.OpenBytes(bytes, file.name));
    performance.measure('md2conv-load', 'md2conv-load-start');
  }

  // The files the user chose or dropped: one goes the session's way, several
  // are converted each on its own into one .zip.
  function OpenFiles(files, handles) {
    if (files.length > 1) {
      if (lastView && lastView.fileRequest) Do(() => session.CancelFileRequest());
      ConvertAll(files);
    } else if (files.length === 1) {
      Open(files[0], handles ? handles[0] : null);
    } else {
      Do(() => session.CancelFileRequest());
    }
  }

  // Open with the File System Access API: the user's own file, whose handle
  // Save starts from.
  async function PickToOpen(request) {
    let handles;
    try {
      handles = await window.showOpenFilePicker({
        multiple: true,
        types: PickerTypes(request.filter),
        excludeAcceptAllOption: false,
      });
    } catch (error) {
      if (error.name === 'AbortError') {
        Do(() => session.CancelFileRequest());
      } else {
        // No picker now (no fresh user action): the file input instead.
        ChooseWithInput(request);
      }
      return;
    }
    let files;
    try {
      files = await Promise.all(handles.map((handle) => handle.getFile()));
    } catch (error) {
      Do(() => session.OpenFailed(handles[0].name, Reason(error)));
      return;
    }
    OpenFiles(files, handles);
  }

  // Save with the File System Access API: the save picker starts beside the
  // file opened with the name filled in, and asks before it replaces a file
  // that is there. The file is written first; only then does the session
  // mark the rows saved, so a write that fails shows no "Saved!".
  async function PickToSave(request) {
    let handle;
    try {
      const options = {suggestedName: request.fileName, types: PickerTypes(request.filter),
                       excludeAcceptAllOption: false};
      if (openHandle) options.startIn = openHandle;
      handle = await window.showSaveFilePicker(options);
    } catch (error) {
      if (error.name === 'AbortError') {
        Do(() => session.CancelFileRequest());
        return;
      }
      // No picker without a fresh user action (a save that follows a Load
      // in the reduced view may come too late): a download instead.
      Download(session.SaveBytes(), request.fileName);
      Answer();
      return;
    }
    if (openHandle && await handle.isSameEntry(openHandle)) {
      Do(() => session.SaveRefusedAsLoadedFile(handle.name));
      return;
    }
    try {
      const writable = await handle.createWritable();
      await writable.write(session.MdBytes());
      await writable.close();
    } catch (error) {
      Do(() => session.SaveFailed(handle.name, Reason(error)));
      return;
    }
    Do(() => session.SaveBytes());
  }

  // Several files at once: each converted in a session of its own, as a
  // one-click Load in the reduced view would, and every file converted in
  // one .zip download; each file that fails is listed with its reason. The
  // user's own rows stay as they are.
  async function ConvertAll(files) {
    const members = {};
    const failures = [];
    for (const file of files) {
      let bytes = null;
      let unread = '';
      try {
        bytes = await ReadBytes(file);
      } catch (error) {
        unread = Reason(error);
      }
      const one = new core.WebSession(DecimalSeparator());
      try {
        if (bytes) {
          one.OpenBytes(bytes, file.name);
        } else {
          one.OpenFailed(file.name, unread);
        }
        const request = one.View().fileRequest;
        if (request && request.kind === 'save') {
          members[MemberName(members, request.fileName)] = one.SaveBytes();
        } else {
          failures.push(one.View().failure);
        }
      } finally {
        one.delete();
      }
    }
    const names = Object.keys(members);
    if (names.length > 0) {
      Download(fflate.zipSync(members, {level: 6}), 'converted.zip', 'application/zip');
    }
    const section = document.getElementById('batch');
    document.getElementById('batch-summary').textContent =
        names.length + ' of ' + files.length + ' files converted' +
        (names.length > 0 ? ', in converted.zip.' : '.');
    const list = document.getElementById('batch-failures');
    list.replaceChildren(...failures.map((failure) => {
      const item = document.createElement('li');
      item.textContent = failure;
      return item;
    }));
    section.hidden = false;
  }

  // A name in the .zip that no other member has yet: "track (2).md" for a
  // second "track.md".
  function MemberName(members, name) {
    if (!(name in members)) return name;
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const extension = dot > 0 ? name.slice(dot) : '';
    for (let n = 2;; ++n) {
      const candidate = stem + ' (' + n + ')' + extension;
      if (!(candidate in members)) return candidate;
    }
  }

  // --- Shortcuts -----------------------------------------------------------

  // "Ctrl+Shift+Z" as aria-keyshortcuts writes it: "Control+Shift+Z".
  function KeysOf(shortcut) {
    return shortcut.split('+').map((key) => key === 'Ctrl' ? 'Control' : key).join('+');
  }

  // Whether a key event is `shortcut`; Ctrl is also the Command key.
  function IsShortcut(event, shortcut) {
    const keys = shortcut.split('+');
    const key = keys.pop();
    const wants = new Set(keys);
    return (event.ctrlKey || event.metaKey) === wants.has('Ctrl') &&
           event.shiftKey === wants.has('Shift') && event.altKey === wants.has('Alt') &&
           event.key.toLowerCase() === key.toLowerCase();
  }

  // Each shortcut of the table presses its button while the button is drawn
  // and enabled. The browser never gets a shortcut of the table, also while
  // its button is disabled: Ctrl+S saves the converted file or nothing,
  // never the page.
  function OnShortcut(event) {
    if (document.getElementById('save-changes').open) return;
    for (const row of table) {
      if (!row.shortcut || !IsShortcut(event, row.shortcut)) continue;
      event.preventDefault();
      const button = inputs[row.role];
      if (button && !button.hidden && !button.disabled && Drawn(lastView, row.role)) {
        button.click();
      }
      return;
    }
  }

  // --- Events ----------------------------------------------------------------

  // Each control passes what the user does with it to the session, by its
  // role: a button or an option is pressed, a box typed in.
  function WireControl(row) {
    const input = inputs[row.role];
    if (!input) return;
    switch (row.kind) {
      case 'picture-button':
        input.addEventListener('click', () => {
          performance.mark('md2conv-' + row.role + '-start');
          Do(() => session.Press(row.role));
          performance.measure('md2conv-' + row.role, 'md2conv-' + row.role + '-start');
        });
        break;
      case 'option-button':
        input.addEventListener('change', (event) => {
          if (event.target.checked) Do(() => session.Press(row.role));
        });
        break;
      case 'text-box':
        input.addEventListener('input',
                               (event) => Show(() => session.Type(row.role, event.target.value)));
        // Enter in a box presses the button beside it (the value box's
        // Edit), as the window's does.
        input.addEventListener('keydown', (event) => {
          if (event.key !== 'Enter') return;
          const beside = (bandOf[row.role] || []).find(
              (role) => rowOf[role].kind === 'picture-button');
          const button = beside && inputs[beside];
          if (button && !button.disabled && !button.hidden) {
            event.preventDefault();
            button.click();
          }
        });
        break;
    }
  }

  function WireList(list) {
    list.element.addEventListener('scroll', () => {
      list.scrollTop = list.element.scrollTop;
      DrawRows(list);
    });
    list.element.addEventListener('mousedown', (event) => {
      const option = event.target.closest('[role="option"]');
      if (!option) return;
      list.element.focus();
      Show(() => Select(list, Number(option.dataset.position)));
    });
    list.element.addEventListener('keydown', (event) => {
      const target = KeyTarget(list, event.key);
      if (target === null) return;
      event.preventDefault();
      if (target !== list.selected) Show(() => Select(list, target));
    });
    // The height a list has on the page follows the page's width.
    new ResizeObserver(() => {
      if (!list.shown) return;
      list.viewHeight = list.element.clientHeight;
      DrawRows(list);
    }).observe(list.element);
    // The key-up rule holds for keys pressed in the list: not for the release
    // of the Tab that brought the focus there.
    const keysDown = new Set();
    list.element.addEventListener('focus', () => keysDown.clear());
    list.element.addEventListener('keydown', (event) => keysDown.add(event.code));
    list.element.addEventListener('keyup', (event) => {
      const pressedHere = keysDown.delete(event.code);
      if (session.ListKeyUp(list.role, pressedHere)) Render(session.View());
    });
  }

  function WireEvents() {
    for (const row of table) WireControl(row);
    for (const list of Object.values(lists)) WireList(list);

    const chooser = document.getElementById('load-file');
    chooser.addEventListener('change', () => OpenFiles([...chooser.files]));
    chooser.addEventListener('cancel', () => Do(() => session.CancelFileRequest()));

    // "Save changes?": each button passes its answer; Escape is Cancel.
    const question = document.getElementById('save-changes');
    for (const button of question.querySelectorAll('button[data-answer]')) {
      const answer = button.dataset.answer;
      button.addEventListener('click', () => Do(() => session.AnswerSaveChanges(answer)));
    }
    question.addEventListener('cancel', (event) => {
      event.preventDefault();
      Do(() => session.AnswerSaveChanges('cancel'));
    });

    document.addEventListener('keydown', OnShortcut);

    // Files dropped anywhere on the page load, as if chosen after Load.
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', (event) => {
      if (!event.relatedTarget) document.body.classList.remove('dragging');
    });
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      const files = event.dataTransfer && event.dataTransfer.files;
      if (files && files.length > 0) OpenFiles([...files]);
    });

    // Closing the tab with work not saved asks first.
    window.addEventListener('beforeunload', (event) => {
      if (lastView && lastView.unsaved) {
        event.preventDefault();
        event.returnValue = '';
      }
    });
  }

  async function Start() {
    const module = Decode(document.getElementById('md2conv-module').textContent);
    core = await createMd2conv({wasmBinary: module});
    table = core.ControlTable();
    session = new core.WebSession(DecimalSeparator());
    CreateControls();
    WireEvents();
    Render(session.View());
    core.WarmUp();
    document.documentElement.dataset.ready = 'true';
  }

  Start().catch((error) => {
    document.getElementById('message').textContent =
        'The converter could not start in this browser: ' + error;
  });
})();
