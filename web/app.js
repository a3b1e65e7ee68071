// The ZARVO playground's user interface: the editor and the options, the
// runs as the user types, the errors, the outputs beside the source line
// that wrote them, files opened and downloaded byte for byte, and the page
// address that holds the routine. Bundled with the editor into one plain
// script at build time (build_page.js), so that the page also works from
// file://.
/* global zarvoWorkerMain, ZARVO_EXAMPLES */
import { AssemblerClient } from './worker_client.js';
import { DEFAULT_NAME, decodeLink, encodeLink, safeName } from './address_codec.js';
import { OutputView, SourceEditor } from './editors.js';
import { latin1Text } from './source_bytes.js';

// A pause in typing this long starts a run.
const TYPING_PAUSE_MS = 250;
// A source longer than this (as the address holds it) is not put into the
// page address: browsers refuse addresses of a few megabytes.
const ADDRESS_LIMIT = 1 << 20;
// The editor keeps large sources fluid, but laying out millions of lines
// still blocks the page: a larger source is assembled as it is and held
// outside the editor unless the user asks to see it.
const EDITOR_LINE_LIMIT = 1000000;
const EDITOR_CHARACTER_LIMIT = 32 << 20;
const DEFAULT_EXAMPLE = 'fill';
// What the editor holds when the way back is first chosen: a Pascal
// procedure whose body is an inline statement.
const SAMPLE_HOST_TEXT = `procedure FillWord(var Dest; Count, Value: Word);
begin
  inline(
    $C4/$7E/$08      { LES DI,[BP+8]: Dest }
    /$8B/$4E/$06     { MOV CX,[BP+6]: Count }
    /$8B/$46/$04     { MOV AX,[BP+4]: Value }
    /$FC/$F3/$AB);   { CLD, REP STOSW }
end;
`;

const $ = (id) => document.getElementById(id);

// Lines as an editor counts them: a last line without its line end counts.
function countLines(text) {
  let count = 0;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) count++;
  return count + (text.length > 0 && !text.endsWith('\n') ? 1 : 0);
}

// The first byte of a file that the editor cannot hold as it is: a control
// character other than tab and the line ends LF and CR LF (a CR alone, a NUL,
// a DOS end-of-file mark, 7F-9F). Null when there is none.
function firstUnshownByte(bytes) {
  let line = 1;
  for (let at = 0; at < bytes.length; at++) {
    const byte = bytes[at];
    if (byte === 10) {
      line++;
    } else if (byte === 13 ? bytes[at + 1] !== 10 : (byte < 32 && byte !== 9) || (byte >= 0x7F && byte < 0xA0)) {
      return { byte, line };
    }
  }
  return null;
}

const hex = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');
const plural = (count, word) => `${count.toLocaleString('en')} ${word}${count === 1 ? '' : 's'}`;

class Playground {
  constructor() {
    this.elements = {
      version: $('version'), exampleMenu: $('example'), pascal: $('language-pascal'), modula: $('language-modula2'),
      comments: $('comments'), warnings: $('warnings'), fileName: $('file-name'), openFile: $('open-file'),
      fileInput: $('file-input'), copyLink: $('copy-link'), linkProblem: $('link-problem'),
      linkProblemText: $('link-problem-text'), held: $('held'), heldText: $('held-text'), editor: $('editor'),
      status: $('status'), errorList: $('errors'), noErrors: $('no-errors'), errorCount: $('error-count'),
      unlisted: $('unlisted'), runFailure: $('run-failure'), sourceNote: $('source-note'),
      modeAssemble: $('mode-assemble'), modeDisasm: $('mode-disasm'), exact: $('exact'),
    };
    this.outputs = {
      inl: { copy: $('copy-inl'), download: $('download-inl'), extension: '.INL' },
      prn: { copy: $('copy-prn'), download: $('download-prn'), extension: '.PRN' },
    };
    this.latest = null;     // the last complete result
    this.outputSerial = 0;  // which result the views are being given
    this.held = null;       // {bytes, text, shown}: assembled as it is, shown read-only or not at all
    this.errorTargets = []; // [line, column] of the listed errors, by line
    this.typingTimer = null;
    this.addressSerial = 0;
    this.lastExample = DEFAULT_EXAMPLE;
    this.linkProblemShown = false;
    this.mode = 'assemble';          // or 'disasm': from inline code back to source
    this.otherModeText = null;       // the text the other mode held
    this.links = new Uint32Array(0); // the way back: [host line, source line] pairs
    this.spans = null;               // what each source line wrote, from the last result
    this.packedSource = null;        // the src field of the address, packed by the worker

    this.editor = new SourceEditor(this.elements.editor, {
      onChange: () => this.onSourceEdited(),
      onCaretLine: (line) => this.showLineLinks(line),
      onDrop: (file) => this.openFile(file),
    });
    for (const kind of ['inl', 'prn']) {
      this.outputs[kind].view = new OutputView($(kind), kind === 'inl' ? 'Inline code' : 'Listing',
        (position) => this.onOutputPosition(kind, position));
    }
    this.client = new AssemblerClient(zarvoWorkerMain, {
      onReady: (version) => { this.elements.version.textContent = version; },
      onResult: (result) => this.showResult(result),
      onFailure: (text) => this.showFailure(text),
      onBusy: (busy) => this.setBusy(busy),
    });
  }

  // ------------------------------------------------------------ settings

  options() {
    const e = this.elements;
    if (this.mode === 'disasm') return { exact: e.exact.checked, name: this.routineName() };
    return { pascal: e.pascal.checked, sourceAsComment: e.comments.checked, warnings: e.warnings.checked };
  }

  // The way there (source to inline code) or back; each mode keeps its own
  // text while the other is shown.
  setMode(mode, { keepText = false } = {}) {
    const e = this.elements;
    const changed = mode !== this.mode;
    e.modeAssemble.checked = mode === 'assemble';
    e.modeDisasm.checked = mode === 'disasm';
    document.body.classList.toggle('disasm', mode === 'disasm');
    $('inl-title').textContent = mode === 'disasm' ? 'ZARVO source' : 'Inline code';
    this.outputs.inl.download.textContent = mode === 'disasm' ? 'Download .SRC' : 'Download .INL';
    this.outputs.inl.extension = mode === 'disasm' ? '.src' : '.INL';
    $('source-title').textContent = mode === 'disasm' ? 'Host text with inline statements' : 'Source';
    if (!changed) return;
    this.mode = mode;
    this.editor.setZarvoLanguage(mode === 'assemble');
    this.outputs.inl.view.setZarvoLanguage(mode === 'disasm');
    this.links = new Uint32Array(0);
    this.spans = null;
    if (!keepText) {
      const example = ZARVO_EXAMPLES.find((candidate) => candidate.name === this.lastExample);
      const text = this.otherModeText !== null ? this.otherModeText
        : mode === 'disasm' ? SAMPLE_HOST_TEXT : (example ? example.source.replace(/\r\n/g, '\n') : '');
      this.otherModeText = this.sourceText();
      this.setSource(text);
    }
    this.showOutputs(null);
  }

  routineName() {
    return safeName(this.elements.fileName.value || DEFAULT_NAME);
  }

  applySettings(routine) {
    const e = this.elements;
    this.setMode(routine.mode, { keepText: true });
    e.exact.checked = routine.exact;
    e.pascal.checked = routine.pascal;
    e.modula.checked = !routine.pascal;
    e.comments.checked = routine.comments;
    e.warnings.checked = routine.warnings;
    e.fileName.value = routine.name;
    this.showFileNames();
  }

  showFileNames() {
    for (const kind of ['inl', 'prn']) $(kind + '-name').textContent = this.routineName() + this.outputs[kind].extension;
  }

  // ------------------------------------------------------------ source

  sourceText() {
    return this.held !== null ? this.held.text : this.editor.text();
  }

  // What the assembler reads: the held bytes as they are, else the text.
  sourceForRun() {
    if (this.held === null) return this.editor.text();
    return this.held.bytes !== null ? this.held.bytes : this.held.text;
  }

  // Puts a text into the editor, or holds it when it is too large (unless
  // the user asked to see it) or when its bytes are not all text. A held
  // text that is not too large is shown read-only, a CR alone as the sign
  // U+240D so that the lines are those the assembler counts.
  setSource(text, { bytes = null, reason = '', inEditorAnyway = false } = {}) {
    const lines = countLines(text);
    const tooLarge = text.length > EDITOR_CHARACTER_LIMIT || lines > EDITOR_LINE_LIMIT;
    const hold = !inEditorAnyway && (tooLarge || reason !== '');
    const shown = !hold || !tooLarge;
    this.held = hold ? { text, bytes, shown } : null;
    this.elements.held.hidden = !hold;
    this.elements.editor.hidden = !shown;
    if (!shown) this.editor.setText('');
    else if (hold) this.editor.setText(text.replace(/\r(?!\n)/g, '\u240d'), true);
    else this.editor.setText(text);
    if (hold) {
      const size = bytes !== null ? bytes.length : text.length;
      const why = reason || 'too many to show in the editor without blocking the page';
      this.elements.heldText.textContent = `This source has ${plural(lines, 'line')} ` +
        `(${(size / 1048576).toFixed(1)} MB): ${why}. It is assembled as it is` +
        (shown ? ' and shown read-only.' : '.');
      $('held-show').textContent = shown ? 'Edit it as text' : 'Show it in the editor anyway';
    }
    this.elements.sourceNote.textContent = '';
  }

  // Whether the editor shows the source the assembler reads.
  sourceShown() {
    return this.held === null || this.held.shown;
  }

  // The bytes of a file, as the command line would read them.
  openBytes(bytes, fileName) {
    const text = latin1Text(bytes);
    const unshown = firstUnshownByte(bytes);
    const reason = unshown === null ? ''
      : `it holds bytes the editor cannot show as they are (the first is ${hex(unshown.byte)}H, in line ` +
        `${unshown.line.toLocaleString('en')})`;
    this.hideLinkProblem();
    this.elements.fileName.value = safeName(fileName.replace(/\.[^.]*$/, ''));
    this.showFileNames();
    this.elements.exampleMenu.value = '';
    this.setSource(unshown === null ? text.replace(/\r\n/g, '\n') : text, { bytes: unshown === null ? null : bytes, reason });
    this.runNow();
  }

  async openFile(file) {
    try {
      this.openBytes(new Uint8Array(await file.arrayBuffer()), file.name);
    } catch (error) {
      this.setStatus(`The file ${file.name} could not be read (${error.message}).`, true);
    }
  }

  loadExample(name) {
    const example = ZARVO_EXAMPLES.find((candidate) => candidate.name === name);
    if (!example) return;
    this.lastExample = name;
    this.elements.fileName.value = example.name;
    this.showFileNames();
    this.setSource(example.source.replace(/\r\n/g, '\n'));
    this.elements.exampleMenu.value = name;
  }

  selectExampleInMenu() {
    const text = this.sourceText();
    const match = ZARVO_EXAMPLES.find((example) =>
      example.name === this.routineName() && example.source.replace(/\r\n/g, '\n') === text);
    this.elements.exampleMenu.value = match ? match.name : '';
  }

  onSourceEdited() {
    this.elements.exampleMenu.value = '';
    this.hideLinkProblem();
    clearTimeout(this.typingTimer);
    this.typingTimer = setTimeout(() => this.runNow(), TYPING_PAUSE_MS);
  }

  runNow() {
    clearTimeout(this.typingTimer);
    const source = this.sourceForRun();
    // The worker also packs the text for the page address (which takes a
    // while for a large source); the address follows when the result comes.
    this.client.request(this.mode, source, this.options());
  }

  // ------------------------------------------------------------ results

  // The status region is read out by screen readers: it changes only when
  // what it says changes.
  setStatus(text, bad) {
    const status = this.elements.status;
    if (status.textContent !== text) status.textContent = text;
    status.classList.toggle('has-errors', !!bad);
  }

  setBusy(busy) {
    for (const id of ['inl', 'prn', 'errors']) {
      $(id).classList.toggle('stale', busy);
      $(id).setAttribute('aria-busy', String(busy));
    }
  }

  showFailure(text) {
    this.setBusy(false);
    this.elements.runFailure.textContent = text;
    this.elements.runFailure.hidden = false;
    this.setStatus('The run ended early and wrote no outputs.', true);
    this.showOutputs(null);
  }

  // Each view takes a task of its own: a large output takes a while to lay
  // into a view, two of them twice as long.
  showOutputs(result) {
    this.latest = result;
    const serial = ++this.outputSerial;
    const kinds = ['inl', 'prn'];
    const next = () => {
      if (serial !== this.outputSerial) return;  // a newer result is shown
      const kind = kinds.shift();
      const output = this.outputs[kind];
      output.view.setText(result ? result[kind + 'Text'] : '');
      output.copy.disabled = !result;
      output.download.disabled = !result;
      if (kinds.length > 0) {
        setTimeout(next, 0);
      } else {
        this.showLineLinks(this.editor.caretLine);
      }
    };
    this.showFileNames();
    next();
  }

  diagnosticButton(line, column, words, className) {
    const button = document.createElement('button');
    button.type = 'button';
    if (className) button.className = className;
    if (line > 0) {
      const where = document.createElement('span');
      where.className = 'line';
      where.textContent = `Line ${line}`;
      button.append(where, ': ');
      button.dataset.line = String(line);
      button.addEventListener('click', () => this.goTo(line, column));
    }
    button.append(words);
    return button;
  }

  showDiagnostics(result) {
    const list = this.elements.errorList;
    const items = [];
    const targets = new Map();  // line: the column of its first entry
    let listedErrors = 0;
    let listedWarnings = 0;
    for (const entry of result.diagnostics) {
      if (entry.severity === 'error') listedErrors += entry.count;
      else if (entry.severity === 'warning') listedWarnings += entry.count;
      const item = document.createElement('li');
      let times = '';
      if (entry.count > 1) {
        const expansions = entry.variants.length > 1
          ? `, from ${entry.variants.length}${entry.variantsCut ? ' or more' : ''} expansions; the notes are the first's`
          : '';
        times = `  (${entry.count.toLocaleString('en')} times${expansions})`;
      }
      const words = (entry.severity === 'warning' ? 'warning: ' : entry.severity === 'note' ? 'note: ' : '') +
        entry.message + (entry.text ? ': ' + entry.text : '') + times;
      item.append(this.diagnosticButton(entry.line, entry.column, words,
        entry.severity === 'error' ? '' : entry.severity));
      if (entry.notes.length > 0) {
        const notes = document.createElement('ul');
        notes.className = 'notes';
        for (const note of entry.notes) {
          const noteItem = document.createElement('li');
          noteItem.append(this.diagnosticButton(note.line, note.column, note.text, 'note'));
          notes.append(noteItem);
        }
        item.append(notes);
      }
      items.push(item);
      if (entry.line > 0 && !targets.has(entry.line)) targets.set(entry.line, entry.column);
    }
    if (result.diagnostics.length === 0 && result.errorCount > 0) {
      // Without line information the console's error lines still say what
      // is wrong.
      for (const line of result.console.split('\n')) {
        if (line === '' || /^PASS [12]$/.test(line)) continue;
        const item = document.createElement('li');
        item.append(this.diagnosticButton(0, 0, line, ''));
        items.push(item);
      }
      listedErrors = result.errorCount;
    }
    list.replaceChildren(...items);
    this.errorTargets = [...targets].sort((a, b) => a[0] - b[0]);
    this.elements.noErrors.hidden = items.length > 0;

    const rest = result.unlisted;
    const restWords = [];
    if (rest.errors > 0) restWords.push(plural(rest.errors, 'error'));
    if (rest.warnings > 0) restWords.push(plural(rest.warnings, 'warning'));
    this.elements.unlisted.hidden = rest.entries === 0;
    this.elements.unlisted.textContent = rest.entries === 0 ? ''
      : `… and ${restWords.join(' and ')} more at ${plural(rest.entries, 'other place')}, not listed: ` +
        'correct the first ones, or download the listing for all of them.';

    // The heading counts what the list holds; the program's total counts an
    // error that both passes found twice. A run with very many errors keeps
    // only the first ones (a note without a line says so).
    const shownErrors = listedErrors + rest.errors;
    const leftOut = result.diagnostics.some((entry) => entry.severity === 'note' && entry.line === 0);
    let count = `(${shownErrors.toLocaleString('en')}`;
    if (listedWarnings + rest.warnings > 0) count += `, ${plural(listedWarnings + rest.warnings, 'warning')}`;
    count += ')';
    const total = result.errorCount.toLocaleString('en');
    if (leftOut) {
      count += ` — the first of the ${total} the run found`;
    } else if (result.errorCount > shownErrors && result.diagnostics.length > 0) {
      count += ` — both passes found ${(result.errorCount - shownErrors).toLocaleString('en')} of them, ` +
        `so the program counts ${total}`;
    }
    this.elements.errorCount.textContent = result.runtimeError ? '' : count;
    this.editor.showDiagnostics(result.diagnostics);
  }

  showResult(result) {
    if ((result.mode || 'assemble') !== this.mode) return;  // asked for before the mode changed
    this.showDiagnostics(result);
    this.spans = result.spans;
    this.links = result.links || new Uint32Array(0);
    this.packedSource = result.packedSource;
    this.updateAddress();
    const wide = this.held === null ? result.wideCharacters : 0;
    if (result.runtimeError) {
      this.showFailure(`Runtime error ${result.runtimeError}: ${result.runtimeReason}\n` +
        `${result.runtimeExplanation}. The run ended early and wrote no outputs.`);
      return;
    }
    this.elements.runFailure.hidden = true;
    this.showOutputs(result);
    let status = result.errorCount === 1 ? '1 Error.' : `${result.errorCount} Errors.`;
    if (wide > 0) {
      status += ` ${plural(wide, 'character')} of the text cannot be source bytes (marked in the text).`;
    }
    this.setStatus(status, result.errorCount > 0 || wide > 0);
  }

  // ------------------------------------------------------------ lines

  goTo(line, column) {
    if (!(line > 0) || !this.sourceShown()) return;
    this.editor.goTo(line, column);
  }

  stepError(forward) {
    const targets = this.errorTargets;
    if (targets.length === 0) return;
    const line = this.editor.caretLine;
    const target = forward
      ? targets.find(([l]) => l > line) || targets[0]
      : [...targets].reverse().find(([l]) => l < line) || targets[targets.length - 1];
    this.goTo(target[0], target[1]);
  }

  // The spans (source line, inline-code from and to, listing from and to)
  // of a source line, found by halving: the spans come in source order.
  spansOfLine(line) {
    const spans = this.spans;
    const found = [];
    if (!spans) return found;
    let low = 0;
    let high = spans.length / 5;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (spans[middle * 5] < line) low = middle + 1;
      else high = middle;
    }
    for (let i = low; i < spans.length / 5 && spans[i * 5] === line; i++) found.push(spans.subarray(i * 5, i * 5 + 5));
    return found;
  }

  // The way back's links of a line: from a host line (side 0) the source
  // lines, from a source line (side 1) the host lines.
  linkedLines(line, side) {
    const found = [];
    for (let i = 0; i < this.links.length; i += 2) {
      if (this.links[i + side] === line) found.push(this.links[i + 1 - side]);
    }
    return [...new Set(found)].sort((a, b) => a - b);
  }

  // The span whose text in an output holds the position.
  spanAt(kind, position) {
    const spans = this.spans;
    if (!spans) return null;
    const offset = kind === 'inl' ? 1 : 3;
    let low = 0;
    let high = spans.length / 5;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (spans[middle * 5 + offset + 1] <= position) low = middle + 1;
      else high = middle;
    }
    if (low < spans.length / 5 && spans[low * 5 + offset] <= position) return spans.subarray(low * 5, low * 5 + 5);
    return null;
  }

  // The caret is on a source line: what it wrote is highlighted in both
  // outputs, and a line that wrote nothing says so.
  showLineLinks(line) {
    if (!this.latest || !this.sourceShown()) {
      this.elements.sourceNote.textContent = '';
      return;
    }
    if (this.mode === 'disasm') {
      const lines = this.linkedLines(line, 0);
      this.outputs.inl.view.showLinkedLines(lines);
      this.elements.sourceNote.textContent = lines.length === 0 ? `Line ${line} gave no line of the source.`
        : `Line ${line}: the source lines it gave are highlighted.`;
      return;
    }
    const spans = this.spansOfLine(line);
    this.outputs.inl.view.showLinked(spans.map((span) => [span[1], span[2]]));
    this.outputs.prn.view.showLinked(spans.map((span) => [span[3], span[4]]));
    const code = spans.some((span) => span[2] > span[1]);
    const listing = spans.some((span) => span[4] > span[3]);
    let words;
    if (!code && !listing) words = `Line ${line} wrote nothing: no code and no listing line.`;
    else if (!code) words = `Line ${line} wrote no code; what it wrote in the listing is highlighted.`;
    else words = `Line ${line}: its code and what it wrote in the listing are highlighted.`;
    this.elements.sourceNote.textContent = words;
  }

  // A position chosen in an output leads to the source line that wrote it
  // (for a macro expansion, the invocation).
  onOutputPosition(kind, position) {
    if (this.mode === 'disasm') {
      const line = this.outputs.inl.view.lineAt(position);
      const hostLines = this.linkedLines(line, 1);
      this.editor.showLinkedLines(hostLines);
      this.outputs.inl.view.showLinkedLines([line]);
      this.elements.sourceNote.textContent = hostLines.length === 0
        ? 'This line of the source comes from no element of the host text.'
        : `From host line${hostLines.length > 1 ? 's' : ''} ${hostLines.join(', ')} (highlighted).`;
      return;
    }
    const span = this.spanAt(kind, position);
    if (span === null) {
      this.editor.showLinkedLines([]);
      this.elements.sourceNote.textContent = kind === 'inl'
        ? 'This part of the inline code comes from no single source line.'
        : 'This listing line comes from no single source line.';
      return;
    }
    const line = span[0];
    this.editor.showLinkedLines([line]);
    this.outputs.inl.view.showLinked(this.spansOfLine(line).map((s) => [s[1], s[2]]));
    this.outputs.prn.view.showLinked(this.spansOfLine(line).map((s) => [s[3], s[4]]));
    this.elements.sourceNote.textContent = `From source line ${line} (highlighted in the source).`;
  }

  // ------------------------------------------------------------ outputs

  download(kind) {
    if (!this.latest) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([this.latest[kind]], { type: 'application/octet-stream' }));
    link.download = this.routineName() + this.outputs[kind].extension;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // Copies a text: the clipboard's interface where the page may use it,
  // else the whole text through a selection.
  async copyText(text) {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      try {
        await navigator.clipboard.writeText(text);
        return true;
      } catch {
        // refused (file://, no permission): the selection below
      }
    }
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.append(area);
    area.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } finally {
      area.remove();
    }
    return copied;
  }

  async copyOutput(kind) {
    if (!this.latest) return;
    const name = this.routineName() + this.outputs[kind].extension;
    const text = latin1Text(this.latest[kind]).replace(/\r\n/g, '\n');
    if (await this.copyText(text)) this.setStatus(`Copied ${name}.`, false);
    else this.setStatus(`Copying ${name} was refused: download it instead.`, true);
  }

  async copyLink() {
    const fits = await this.updateAddress(true, true);
    if (!fits) {
      this.setStatus('The source is too large for a link: the link holds the settings only.', true);
    }
    if (await this.copyText(location.href)) this.setStatus(fits ? 'Copied the link.' : 'Copied the link (settings only).', !fits);
    else this.setStatus('Copying the link was refused: copy it from the address bar.', true);
  }

  // ------------------------------------------------------------ address

  // Writes the routine into the page address; true when the source fits.
  // While a link that could not be read is explained, its address stays,
  // until the user acts.
  // The source goes packed as the worker packed it with the last result
  // (fresh: packed here, for "Copy link").
  async updateAddress(evenNow = false, fresh = false) {
    if (this.linkProblemShown && !evenNow) return true;
    const serial = ++this.addressSerial;
    const e = this.elements;
    const link = await encodeLink({
      mode: this.mode, exact: e.exact.checked,
      pascal: e.pascal.checked, comments: e.comments.checked, warnings: e.warnings.checked,
      name: this.routineName(), text: this.sourceText(),
    }, ADDRESS_LIMIT, fresh ? null : this.packedSource);
    if (serial === this.addressSerial && location.hash !== link.hash) history.replaceState(null, '', link.hash);
    return link.fits;
  }

  showLinkProblem(problems) {
    const sentence = problems.map((problem) => problem[0].toUpperCase() + problem.slice(1)).join('. ') + '.';
    this.elements.linkProblemText.textContent = sentence;
    this.elements.linkProblem.hidden = false;
    this.linkProblemShown = true;
  }

  hideLinkProblem() {
    if (!this.linkProblemShown) return;
    this.elements.linkProblem.hidden = true;
    this.linkProblemShown = false;
  }

  // Opens the routine of the page address; false when it holds none.
  async loadFromAddress() {
    let routine;
    try {
      routine = await decodeLink(location.hash);
    } catch (error) {
      routine = { mode: 'assemble', exact: false, pascal: false, comments: false, warnings: false,
        name: DEFAULT_NAME, text: null,
        problems: [`the link could not be read (${error.message})`] };
    }
    if (routine === null) return false;
    this.hideLinkProblem();
    this.applySettings(routine);
    if (routine.text !== null) {
      const unshown = firstUnshownByte(Uint8Array.from(routine.text, (c) => Math.min(c.charCodeAt(0), 0xFF)));
      this.setSource(routine.text, {
        bytes: null,
        reason: unshown === null ? '' : `it holds characters the editor cannot show as they are (the first is ` +
          `${hex(unshown.byte)}H, in line ${unshown.line.toLocaleString('en')})`,
      });
    } else if (routine.problems.length > 0 && this.mode === 'disasm') {
      this.setSource(SAMPLE_HOST_TEXT);
      routine.problems.push('the editor holds the sample host text instead');
    } else if (routine.problems.length > 0) {
      const example = ZARVO_EXAMPLES.find((candidate) => candidate.name === this.lastExample);
      this.setSource(example ? example.source.replace(/\r\n/g, '\n') : '');
      routine.problems.push(`the editor holds the example ${this.lastExample}.src instead`);
    }
    if (routine.problems.length > 0) this.showLinkProblem(routine.problems);
    this.selectExampleInMenu();
    return true;
  }

  // ------------------------------------------------------------ wiring

  wire() {
    const e = this.elements;
    for (const example of ZARVO_EXAMPLES) {
      const option = document.createElement('option');
      option.value = example.name;
      option.textContent = example.name + '.src' + (example.title ? ': ' + example.title : '');
      e.exampleMenu.append(option);
    }
    const settingsChanged = () => {
      this.hideLinkProblem();
      this.runNow();
    };
    for (const choice of [e.pascal, e.modula, e.comments, e.warnings, e.exact]) {
      choice.addEventListener('change', settingsChanged);
    }
    for (const choice of [e.modeAssemble, e.modeDisasm]) {
      choice.addEventListener('change', () => {
        this.hideLinkProblem();
        this.setMode(e.modeDisasm.checked ? 'disasm' : 'assemble');
        if (this.mode === 'assemble') this.selectExampleInMenu();
        this.runNow();
      });
    }
    e.fileName.addEventListener('input', () => {
      this.showFileNames();
      this.hideLinkProblem();
      this.updateAddress();
    });
    e.exampleMenu.addEventListener('change', () => {
      if (!e.exampleMenu.value) return;
      this.hideLinkProblem();
      this.loadExample(e.exampleMenu.value);
      this.runNow();
    });
    e.openFile.addEventListener('click', () => e.fileInput.click());
    e.fileInput.addEventListener('change', () => {
      if (e.fileInput.files.length > 0) this.openFile(e.fileInput.files[0]);
      e.fileInput.value = '';
    });
    e.copyLink.addEventListener('click', () => this.copyLink());
    $('link-problem-dismiss').addEventListener('click', () => {
      this.hideLinkProblem();
      this.updateAddress();
      this.editor.focus();
    });
    $('held-show').addEventListener('click', () => {
      this.setSource(this.sourceText(), { inEditorAnyway: true });
      this.runNow();
      this.editor.focus();
    });
    $('held-clear').addEventListener('click', () => {
      this.setSource('');
      this.runNow();
      this.editor.focus();
    });
    // A paste that would make the source too large for the editor holds it
    // outside instead.
    e.editor.addEventListener('paste', (event) => {
      const pasted = event.clipboardData && event.clipboardData.getData('text/plain');
      if (!pasted || pasted.length < EDITOR_CHARACTER_LIMIT / 64) return;
      const state = this.editor.view.state;
      const { from, to } = state.selection.main;
      const text = state.sliceDoc(0, from) + pasted.replace(/\r\n?/g, '\n') + state.sliceDoc(to);
      if (text.length <= EDITOR_CHARACTER_LIMIT && countLines(text) <= EDITOR_LINE_LIMIT) return;
      event.preventDefault();
      event.stopPropagation();
      e.exampleMenu.value = '';
      this.setSource(text);
      this.runNow();
    }, true);
    document.addEventListener('keydown', (event) => {
      if (event.key === 'F8') {
        event.preventDefault();
        this.stepError(!event.shiftKey);
      }
    });
    for (const kind of ['inl', 'prn']) {
      this.outputs[kind].copy.addEventListener('click', () => this.copyOutput(kind));
      this.outputs[kind].download.addEventListener('click', () => this.download(kind));
    }
    window.addEventListener('hashchange', async () => {
      if (await this.loadFromAddress()) this.runNow();
    });
  }

  async start() {
    this.wire();
    this.showOutputs(null);
    if (!(await this.loadFromAddress())) {
      this.loadExample(DEFAULT_EXAMPLE);
    }
    this.runNow();
  }
}

new Playground().start();
