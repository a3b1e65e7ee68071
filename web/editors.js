// The page's code views: the source editor (colouring, diagnostics as
// markers with their message on hover, characters that no source byte can
// hold marked, search, undo, the line that an output line came from
// highlighted) and the read-only views of the inline code and the listing
// (the part a source line wrote highlighted; a click or a caret move there
// names its position).
import { Compartment, EditorState, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration, EditorView, MatchDecorator, ViewPlugin, drawSelection, highlightActiveLine,
  highlightActiveLineGutter, highlightSpecialChars, keymap, lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, insertNewline, insertTab } from '@codemirror/commands';
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';
import { indentUnit } from '@codemirror/language';
import { forEachDiagnostic, lintGutter, setDiagnostics } from '@codemirror/lint';
import { zarvoHighlighting, zarvoLanguage } from './zarvo_language.js';

// A character beyond U+00FF is no byte of a source: it is marked where it
// stands, with the reason on hover.
function wideCharacterReason(character) {
  const code = character.codePointAt(0);
  const bytes = new TextEncoder().encode(character).length;
  return `U+${code.toString(16).toUpperCase().padStart(4, '0')} cannot be one byte of the source: the source is ` +
    `read one byte per character (Latin-1, U+0000 to U+00FF), so this character goes to the assembler as its ` +
    `${bytes} UTF-8 bytes, as a UTF-8 file would hold it`;
}

const wideCharacters = new MatchDecorator({
  regexp: /[^\u0000-\u00ff]/gu,
  decorate: (add, from, to, match) => {
    add(from, to, Decoration.mark({
      class: 'cm-wide-character', attributes: { title: wideCharacterReason(match[0]) },
    }));
  },
});

const wideCharacterMarks = ViewPlugin.fromClass(class {
  constructor(view) { this.decorations = wideCharacters.createDeco(view); }
  update(update) { this.decorations = wideCharacters.updateDeco(update, this.decorations); }
}, { decorations: (plugin) => plugin.decorations });

// Ranges of a view highlighted because they belong to the line chosen in
// another view: whole lines in the source, the written text in the outputs.
const setLinked = StateEffect.define();
const linkedMark = Decoration.mark({ class: 'cm-linked' });
const linkedLine = Decoration.line({ class: 'cm-linked-line' });

const linkedField = StateField.define({
  create: () => Decoration.none,
  update(decorations, transaction) {
    let next = decorations.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (effect.is(setLinked)) next = effect.value;
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const theme = EditorView.theme({
  '&': { height: '100%', backgroundColor: 'var(--pane)', color: 'var(--fg)' },
  '.cm-scroller': { fontFamily: 'var(--mono)', lineHeight: 'var(--line)' },
  '.cm-content': { caretColor: 'var(--fg)' },
  '.cm-gutters': { backgroundColor: 'var(--pane)', color: 'var(--quiet)', borderRight: '1px solid var(--border)' },
  '.cm-activeLine': { backgroundColor: 'var(--active-line)' },
  '.cm-activeLineGutter': { backgroundColor: 'var(--active-line)', color: 'var(--fg)' },
  '&.cm-focused': { outline: '2px solid var(--accent)', outlineOffset: '-1px' },
  '&.cm-focused .cm-cursor': { borderLeftColor: 'var(--fg)' },
  '.cm-selectionBackground, &.cm-focused .cm-selectionBackground, ::selection': {
    backgroundColor: 'var(--selection) !important',
  },
  '.cm-panels': { backgroundColor: 'var(--pane)', color: 'var(--fg)' },
  '.cm-tooltip': { backgroundColor: 'var(--pane)', color: 'var(--fg)', border: '1px solid var(--border)' },
});

function positionOf(doc, line, column) {
  const target = doc.line(Math.min(Math.max(line, 1), doc.lines));
  return Math.min(target.from + Math.max(column - 1, 0), target.to);
}

// The word a diagnostic's column points at, for its marker: up to the next
// blank or comma, or one character; the whole line when it has no column.
function markedRange(doc, line, column) {
  const target = doc.line(Math.min(Math.max(line, 1), doc.lines));
  if (!(column > 0)) return { from: target.from, to: target.to };
  const from = positionOf(doc, line, column);
  const rest = target.text.slice(from - target.from);
  const word = /^[^\s,;]+/.exec(rest);
  return { from, to: from + (word ? word[0].length : Math.min(1, rest.length)) };
}

function diagnosticWords(entry) {
  const text = entry.message + (entry.text ? ': ' + entry.text : '');
  return (entry.severity === 'warning' ? 'warning: ' : '') + text + (entry.count > 1 ? ` (${entry.count} times)` : '');
}

// The view draws only the lines in sight: scripts that read the page (the
// browser test, a user's bookmarklet) get the whole text, and the caret's
// line and column, from the view's element.
function exposeText(parent, view) {
  parent.codeText = () => view.state.doc.toString();
  parent.codeCaret = () => {
    const head = view.state.selection.main.head;
    const line = view.state.doc.lineAt(head);
    return [line.number, head - line.from + 1];
  };
}

// The colouring of ZARVO source, for a view that holds it.
const zarvoColouring = [zarvoLanguage, zarvoHighlighting];

export class SourceEditor {
  // handlers: onChange(), onCaretLine(line) (the caret moved to another
  // line), onDrop(file).
  constructor(parent, handlers) {
    this.handlers = handlers;
    this.caretLine = 1;
    this.language = new Compartment();
    this.zarvo = true;
    this.readOnly = new Compartment();
    this.view = new EditorView({
      parent,
      state: this.stateFor(''),
    });
    this.view.contentDOM.setAttribute('aria-describedby', 'keys');
    this.view.contentDOM.setAttribute('aria-labelledby', 'source-heading');
    exposeText(parent, this.view);
  }

  extensions() {
    return [
      lineNumbers(),
      highlightActiveLineGutter(),
      highlightSpecialChars(),
      history(),
      drawSelection(),
      highlightActiveLine(),
      highlightSelectionMatches(),
      search({ top: true }),
      this.language.of(this.zarvo ? zarvoColouring : []),
      this.readOnly.of(EditorState.readOnly.of(false)),
      wideCharacterMarks,
      linkedField,
      lintGutter(),
      // Tab and Enter type what they say, as in a plain text editor: a source
      // line's fields are set by tabs, and a new line starts in column 1,
      // where a label stands.
      keymap.of([{ key: 'Tab', run: insertTab }, { key: 'Enter', run: insertNewline }, ...searchKeymap,
        ...historyKeymap, ...defaultKeymap]),
      EditorState.tabSize.of(8),
      indentUnit.of('\t'),
      theme,
      EditorView.updateListener.of((update) => this.onUpdate(update)),
      EditorView.domEventHandlers({
        dragover: (event) => {
          if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) event.preventDefault();
        },
        drop: (event) => {
          const file = event.dataTransfer && event.dataTransfer.files[0];
          if (!file) return false;
          event.preventDefault();
          this.handlers.onDrop(file);
          return true;
        },
      }),
    ];
  }

  stateFor(text) {
    return EditorState.create({ doc: text, extensions: this.extensions() });
  }

  onUpdate(update) {
    if (update.docChanged) this.handlers.onChange();
    if (update.selectionSet || update.docChanged) {
      const line = update.state.doc.lineAt(update.state.selection.main.head).number;
      if (line !== this.caretLine || update.docChanged) {
        this.caretLine = line;
        this.handlers.onCaretLine(line);
      }
    }
  }

  text() {
    return this.view.state.doc.toString();
  }

  // A new text with a fresh history (an example, a link, a file), read-only
  // when it only shows bytes that are assembled as they are.
  setText(text, readOnly = false) {
    this.view.setState(this.stateFor(text));
    if (readOnly) this.view.dispatch({ effects: this.readOnly.reconfigure(EditorState.readOnly.of(true)) });
    this.caretLine = 1;
  }

  focus() {
    this.view.focus();
  }

  // ZARVO's colouring, or none (a host text of the way back).
  setZarvoLanguage(on) {
    this.zarvo = on;
    this.view.dispatch({ effects: this.language.reconfigure(on ? zarvoColouring : []) });
  }

  // The caret to a line and column (1-based), in sight.
  goTo(line, column) {
    const doc = this.view.state.doc;
    const at = positionOf(doc, line, column || 1);
    this.view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'center' }) });
    this.view.focus();
  }

  // Markers for the listed diagnostics and the notes that point at a line.
  showDiagnostics(entries) {
    const doc = this.view.state.doc;
    const markers = [];
    for (const entry of entries) {
      if (entry.line > 0 && entry.line <= doc.lines) {
        const range = markedRange(doc, entry.line, entry.column);
        markers.push({
          from: range.from, to: range.to, severity: entry.severity === 'error' ? 'error' : 'warning',
          message: diagnosticWords(entry),
        });
      }
      for (const note of entry.notes) {
        if (note.line > 0 && note.line <= doc.lines) {
          const range = markedRange(doc, note.line, note.column);
          markers.push({ from: range.from, to: range.to, severity: 'info', message: 'note: ' + note.text });
        }
      }
    }
    markers.sort((a, b) => a.from - b.from);
    this.view.dispatch(setDiagnostics(this.view.state, markers));
  }

  markerCount() {
    let count = 0;
    forEachDiagnostic(this.view.state, () => { count++; });
    return count;
  }

  // Highlights the source lines (none: no line) that an output line came
  // from, the first in sight.
  showLinkedLines(lines) {
    const doc = this.view.state.doc;
    const shown = lines.filter((line) => line > 0 && line <= doc.lines);
    const decorations = Decoration.set(shown.map((line) => linkedLine.range(doc.line(line).from)));
    const effects = [setLinked.of(decorations)];
    if (shown.length > 0) effects.push(EditorView.scrollIntoView(doc.line(shown[0]).from, { y: 'nearest' }));
    this.view.dispatch({ effects });
  }
}

export class OutputView {
  // label: the accessible name; onPosition(position): the user put the
  // caret or clicked at a position of the text.
  constructor(parent, label, onPosition) {
    this.onPosition = onPosition;
    this.language = new Compartment();
    this.current = '';  // the text shown, kept to compare the next one with
    this.view = new EditorView({
      parent,
      state: EditorState.create({
        doc: '',
        extensions: [
          EditorState.readOnly.of(true),
          EditorState.tabSize.of(8),
          highlightSpecialChars(),
          drawSelection(),
          highlightActiveLine(),
          search({ top: true }),
          keymap.of([...searchKeymap, ...defaultKeymap]),
          linkedField,
          this.language.of([]),
          theme,
          EditorView.contentAttributes.of({ 'aria-label': label }),
          EditorView.updateListener.of((update) => {
            if (update.selectionSet && update.transactions.some((t) => t.isUserEvent('select'))) {
              this.onPosition(update.state.selection.main.head);
            }
          }),
        ],
      }),
    });
    exposeText(parent, this.view);
  }

  text() {
    return this.view.state.doc.toString();
  }

  // A new text. Only what changed is replaced (while typing, a line or two
  // of a large output): the view then redraws only that part.
  setText(text) {
    const old = this.current;
    if (old === text) return false;
    let from = 0;
    const shorter = Math.min(old.length, text.length);
    while (from < shorter && old.charCodeAt(from) === text.charCodeAt(from)) from++;
    let end = 0;
    while (end < shorter - from && old.charCodeAt(old.length - 1 - end) === text.charCodeAt(text.length - 1 - end)) end++;
    this.current = text;
    this.view.dispatch({
      changes: { from, to: old.length - end, insert: text.slice(from, text.length - end) },
      effects: setLinked.of(Decoration.none),
    });
    return true;
  }

  setZarvoLanguage(on) {
    this.view.dispatch({ effects: this.language.reconfigure(on ? zarvoColouring : []) });
  }

  lineAt(position) {
    return this.view.state.doc.lineAt(Math.min(position, this.view.state.doc.length)).number;
  }

  // Highlights whole lines (1-based).
  showLinkedLines(lines) {
    const doc = this.view.state.doc;
    this.showLinked(lines.filter((line) => line > 0 && line <= doc.lines)
      .map((line) => [doc.line(line).from, Math.max(doc.line(line).to, doc.line(line).from + 1)]));
  }

  // Highlights the ranges [from, to) and brings the first into sight.
  showLinked(ranges) {
    const length = this.view.state.doc.length;
    const marks = ranges.filter(([from, to]) => to > from && from < length)
      .map(([from, to]) => linkedMark.range(from, Math.min(to, length)));
    const effects = [setLinked.of(Decoration.set(marks, true))];
    if (marks.length > 0) effects.push(EditorView.scrollIntoView(marks[0].from, { y: 'start', yMargin: 24 }));
    this.view.dispatch({ effects });
  }
}
