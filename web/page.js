'use strict';
// The page is a view of the converter session, which is compiled from the
// project's C++ to WebAssembly. It creates the controls from the session's
// control table, passes each thing the user does to the session, and draws
// the one value the session gives back (Render). Every rule of the
// conversion, the editing, the statuses and the flow is the session's.

(function () {
  // Geometry is kept in twips; this is the one place that makes pixels.
  const kTwipsPerPixel = 15;
  function Pixels(twips) {
    return Math.round(twips / kTwipsPerPixel) + 'px';
  }

  // The id each control has on the page, by its name in the control table:
  // tests and scripts find the controls by these.
  const kIds = {
    Command1: 'load',
    Command2: 'convert',
    Command3: 'save',
    Command5: 'edit',
    Command6: 'reduce',
    Command7: 'expand',
    Option1: 'show-md',
    Option2: 'show-md2',
    Option3: 'show-both',
    List1: 'list-md2',
    List2: 'list-md',
    Text1: 'md2-row-number',
    Text2: 'md-row-number',
    Text3: 'value',
    Text4: 'description',
    Label3: 'status-done',
    Label4: 'status-loaded',
    Label5: 'status-saved',
    Frame1: 'show',
    Frame2: 'row-numbers',
    Frame3: 'actions',
    Label1: 'md2-row-number-label',
    Label2: 'md-row-number-label',
    Label7: 'edit-label',
    Label8: 'view-label',
    Label9: 'load-label',
    Text5: 'edit-position',
  };
  // A page is closed with its tab: it has no Exit button.
  const kNotOnThePage = new Set(['Command4', 'Label6']);
  // What names the controls that have no text of their own, for assistive
  // technology: another control's caption, or words of their own.
  const kLabelledBy = {
    Text1: 'Label1',
    Text2: 'Label2',
    Text3: 'Label7',
    Command6: 'Label8',
    Command7: 'Label8',
  };
  const kNames = {
    Text4: 'Description',
    Text5: 'Position of the last edit',
    List1: 'Gp3 2000 rows',
    List2: 'Gp3 1.13 rows',
  };
  // The "Show" options as the session numbers its choices.
  const kShowChoices = {Option1: 0, Option2: 1, Option3: 2};

  let core = null;
  let session = null;
  let table = [];
  const elements = [];  // by control number: the element placed, or null
  const inputs = [];    // by control number: the element that takes input
  const lists = {};     // 'md2' and 'md': the row lists' own drawing state
  let number = {};      // control numbers by the table's names
  let lastView = null;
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

  function NewControl(row) {
    const id = kIds[row.name] || row.name.toLowerCase();
    let element;
    let input;
    switch (row.kind) {
      case 'picture-button':
        element = input = document.createElement('button');
        element.type = 'button';
        element.appendChild(Picture(row.picture));
        break;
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
        caption.id = id + '-caption';
        element.appendChild(caption);
        element.setAttribute('aria-labelledby', caption.id);
        break;
      }
      case 'option-button': {
        element = document.createElement('label');
        element.classList.add('option');
        input = document.createElement('input');
        input.type = 'radio';
        input.name = 'show';
        input.id = id;
        element.appendChild(input);
        element.appendChild(document.createElement('span'));
        element.id = id + '-option';
        break;
      }
      case 'label':
        element = document.createElement('span');
        element.classList.add('label');
        if (row.transparent) element.classList.add('transparent');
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
    if (!element.id) element.id = id;
    element.classList.add('control');
    element.dataset.control = row.name;
    if (kNames[row.name]) input.setAttribute('aria-label', kNames[row.name]);
    return {element, input: input || null};
  }

  function CreateControls() {
    const form = document.getElementById('form');
    // The keyboard order is the table's Tab column: the controls go into the
    // page in that order, and the table's order decides only which lies on
    // top (within a container, an earlier row lies above a later one).
    const order = table.filter((row) => !kNotOnThePage.has(row.name))
                      .sort((a, b) => a.tab - b.tab);
    for (const row of order) {
      const made = NewControl(row);
      if (!made) continue;
      const depth = row.container < 0 ? 0 : 1;
      made.element.style.zIndex = String(depth * 100 + (table.length - row.control));
      elements[row.control] = made.element;
      inputs[row.control] = made.input;
      form.appendChild(made.element);
    }
    // A frame holds its controls for assistive technology as it does on the
    // screen, though each stands on its own in the page.
    for (const row of table) {
      if (row.container < 0 || !elements[row.control] || !elements[row.container]) continue;
      const frame = elements[row.container];
      const owned = frame.getAttribute('aria-owns');
      frame.setAttribute('aria-owns', (owned ? owned + ' ' : '') + elements[row.control].id);
    }
    for (const [name, labelName] of Object.entries(kLabelledBy)) {
      const input = inputs[number[name]];
      const label = elements[number[labelName]];
      if (input && label) input.setAttribute('aria-labelledby', label.id);
    }
    lists.md2 = NewListState(number.List1, false);
    lists.md = NewListState(number.List2, true);
  }

  // --- The row lists: only the rows in view are elements -------------------

  function NewListState(control, md) {
    const element = elements[control];
    return {
      control,
      md,
      element,
      rows: element.querySelector('.list-rows'),
      count: 0,
      selected: -1,
      revision: -1,
      rowHeight: 0,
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
          parseFloat(getComputedStyle(list.element).getPropertyValue('--list-row-height')) || 14;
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
    const first = Math.max(0, Math.floor(list.scrollTop / height) - extra);
    const last =
        Math.min(list.count, Math.ceil((list.scrollTop + list.viewHeight) / height) + extra);
    // Nothing to draw again when the same rows stand in view as last time.
    const drawn = [first, last, list.revision, list.selected].join(' ');
    if (drawn === list.drawn) return;
    list.drawn = drawn;
    const texts = last > first ? session.Rows(list.md, first, last - first) : [];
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
        option.setAttribute('aria-label', 'blank');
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
    if (top < list.scrollTop) {
      ScrollTo(list, top);
    } else if (top + height > list.scrollTop + list.element.clientHeight) {
      ScrollTo(list, top + height - list.element.clientHeight);
    }
  }

  function RenderList(list, state, control) {
    const newRows = state.revision !== list.revision;
    list.count = state.count;
    list.revision = state.revision;
    list.viewHeight = Math.round(control.height / kTwipsPerPixel);
    SetStyle(list.rows, 'height', state.count * RowHeight(list) + 'px');
    if (newRows && state.replaced) ScrollTo(list, 0);
    const moved = state.selected !== list.selected;
    list.selected = state.selected;
    if (moved && control.visible) ScrollIntoView(list, state.selected);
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
    if (list.md) {
      session.SelectMdRow(position);
    } else {
      session.SelectMd2Row(position);
    }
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

  // Draws everything the session says the page shows now.
  function Render(view) {
    lastView = view;
    const windowBox = document.getElementById('window');
    SetStyle(windowBox, 'width', Pixels(view.windowWidth));
    SetStyle(windowBox, 'height', Pixels(view.windowHeight));
    SetProperty(document.getElementById('title'), 'textContent', view.title);
    if (view.title) SetProperty(document, 'title', view.title);

    for (const row of table) {
      const element = elements[row.control];
      if (!element) continue;
      const control = view.controls[row.control];
      const input = inputs[row.control];
      // A control in a hidden frame is hidden with it.
      SetProperty(element, 'hidden',
                  !control.visible || (row.container >= 0 && !view.controls[row.container].visible));
      // A control in a frame stands where the frame's client area is.
      let left = control.left;
      let top = control.top;
      if (row.container >= 0) {
        left += view.controls[row.container].left;
        top += view.controls[row.container].top;
      }
      SetStyle(element, 'left', Pixels(left));
      SetStyle(element, 'top', Pixels(top));
      SetStyle(element, 'width', Pixels(control.width));
      SetStyle(element, 'height', Pixels(control.height));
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
          SetProperty(element, 'textContent', control.text);
          break;
        case 'text-box':
        case 'locked-text-box':
          SetProperty(input, 'value', control.text);
          break;
      }
    }
    RenderList(lists.md2, view.md2List, view.controls[lists.md2.control]);
    RenderList(lists.md, view.mdList, view.controls[lists.md.control]);
    SetProperty(document.getElementById('message'), 'textContent', view.failure);
    RenderQuestion(view.question);
    if (view.focus >= 0 && inputs[view.focus]) inputs[view.focus].focus();
  }

  // The question the session waits for, as a modal dialog that is open
  // exactly while the view has it. Opening it moves the focus into it; on
  // closing, the focus goes back to where it was.
  function RenderQuestion(question) {
    const dialog = document.getElementById('save-changes');
    const asking = question === 'save-changes';
    if (asking && !dialog.open) dialog.showModal();
    if (!asking && dialog.open) dialog.close();
  }

  // --- Passing the user's intents to the session ---------------------------

  // Runs one thing the user did, then draws the outcome and answers what the
  // session asks for next: an open name from the file chooser, or a save
  // name, which on a page is a download. A question stays open in its
  // dialog until the user answers it.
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
    for (const input of inputs) {
      if (input) input.disabled = true;
    }
    document.getElementById('message').textContent =
        'The converter has stopped: this browser gave it no more memory. ' +
        'Reload the page to go on; what was not saved is lost.';
  }

  function Answer() {
    const view = session.View();
    Render(view);
    const request = view.fileRequest;
    if (!request) return;
    if (request.kind === 'open') {
      const chooser = document.getElementById('load-file');
      chooser.accept = AcceptOf(request.filter);
      chooser.value = '';
      chooser.click();
    } else {
      Download(session.SaveBytes(), request.fileName);
      Answer();
    }
  }

  // The file types a chooser offers for a dialog's filter
  // ("Gp3 2k Magicdata(*.md2)|*.md2|" gives ".md2").
  function AcceptOf(filter) {
    const parts = filter.split('|');
    const types = [];
    for (let i = 1; i < parts.length; i += 2) {
      for (const pattern of parts[i].split(';')) {
        if (pattern.startsWith('*.')) types.push(pattern.slice(1));
      }
    }
    return types.join(',');
  }

  // The bytes of the last download, until the browser has taken them: one
  // at a time, since a file of the largest size takes 256 MiB of the
  // browser's memory for blobs, which is not without end.
  let lastDownload = null;

  function Download(bytes, name) {
    if (lastDownload) URL.revokeObjectURL(lastDownload);
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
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

  // Reads a chosen or dropped file and hands its bytes to the session. Of a
  // file larger than a magic data file may be, only enough is read for the
  // session to refuse it.
  async function Open(file) {
    if (stopped) return;
    performance.mark('md2conv-load-start');
    let bytes;
    try {
      bytes = new Uint8Array(await file.slice(0, core.kMaxFileBytes + 1).arrayBuffer());
    } catch (error) {
      Do(() => session.CancelFileRequest());
      SetProperty(document.getElementById('message'), 'textContent',
                  file.name + ': cannot read: ' + (error.message || error.name));
      return;
    }
    Do(() => session.OpenBytes(bytes, file.name));
    performance.measure('md2conv-load', 'md2conv-load-start');
  }

  function On(name, event, handler) {
    const input = inputs[number[name]];
    if (input) input.addEventListener(event, handler);
  }

  function WireEvents() {
    On('Command1', 'click', () => Do(() => session.Load()));
    On('Command2', 'click', () => {
      performance.mark('md2conv-convert-start');
      Do(() => session.Convert());
      performance.measure('md2conv-convert', 'md2conv-convert-start');
    });
    On('Command3', 'click', () => Do(() => session.Save()));
    On('Command5', 'click', () => Do(() => session.Edit()));
    On('Command6', 'click', () => Do(() => session.Reduce()));
    On('Command7', 'click', () => Do(() => session.Expand()));
    for (const [name, choice] of Object.entries(kShowChoices)) {
      On(name, 'change', (event) => {
        if (event.target.checked) Do(() => session.ChooseShow(choice));
      });
    }
    On('Text3', 'input', (event) => Do(() => session.TypeValue(event.target.value)));
    // Enter in the value box puts the value in, as the Edit button does.
    On('Text3', 'keydown', (event) => {
      const edit = inputs[number.Command5];
      if (event.key === 'Enter' && !edit.disabled) {
        event.preventDefault();
        edit.click();
      }
    });

    const chooser = document.getElementById('load-file');
    chooser.addEventListener('change', () => {
      if (chooser.files.length > 0) {
        Open(chooser.files[0]);
      } else {
        Do(() => session.CancelFileRequest());
      }
    });
    chooser.addEventListener('cancel', () => Do(() => session.CancelFileRequest()));

    for (const list of [lists.md2, lists.md]) {
      list.element.addEventListener('scroll', () => {
        list.scrollTop = list.element.scrollTop;
        DrawRows(list);
      });
      list.element.addEventListener('mousedown', (event) => {
        const option = event.target.closest('[role="option"]');
        if (!option) return;
        list.element.focus();
        Do(() => Select(list, Number(option.dataset.position)));
      });
      list.element.addEventListener('keydown', (event) => {
        const target = KeyTarget(list, event.key);
        if (target === null) return;
        event.preventDefault();
        if (target !== list.selected) Do(() => Select(list, target));
      });
    }
    // The key-up rule holds for keys pressed in the list: not for the release
    // of the Tab that brought the focus there.
    const keysDownInMdList = new Set();
    lists.md.element.addEventListener('focus', () => keysDownInMdList.clear());
    lists.md.element.addEventListener('keydown', (event) => keysDownInMdList.add(event.code));
    lists.md.element.addEventListener('keyup', (event) => {
      const pressedHere = keysDownInMdList.delete(event.code);
      Do(() => session.MdListKeyUp(pressedHere));
    });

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

    // A file dropped anywhere on the page loads, as if chosen after Load.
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
      if (files && files.length > 0) Open(files[0]);
    });

    // Closing the tab with work not saved asks first.
    window.addEventListener('beforeunload', (event) => {
      if (lastView && lastView.unsaved) {
        event.preventDefault();
        event.returnValue = '';
      }
    });
    window.addEventListener('resize', () => {
      DrawRows(lists.md2);
      DrawRows(lists.md);
    });
  }

  async function Start() {
    const module = Decode(document.getElementById('md2conv-module').textContent);
    core = await createMd2conv({wasmBinary: module});
    table = core.ControlTable();
    number = core.ControlNumbers();
    session = new core.WebSession(DecimalSeparator());
    CreateControls();
    WireEvents();
    Render(session.View());
    core.WarmUp();
    inputs[number.Command1].focus();
    document.documentElement.dataset.ready = 'true';
  }

  Start().catch((error) => {
    document.getElementById('message').textContent =
        'The converter could not start in this browser: ' + error;
  });
})();
