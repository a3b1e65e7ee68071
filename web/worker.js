// The page's worker: loads the assembler module once and answers each
// request with a whole run, so that a long run never blocks typing. It also
// does the heavy part of showing a result (the text of the views, the error
// list grouped and capped, the links between source lines and outputs), so
// that the page's own thread only draws. The page builds this worker from
// the text of one function (see build_page.js), which receives the scope it
// answers through.
/* global createZarvoModule, scope */
import { assemble, disassemble, version } from './assembler.js';
import { countWideCharacters, latin1Text } from './source_bytes.js';
import { encodeSource } from './address_codec.js';

// The views show at most this many bytes of an output; the download
// holds all of it.
const VIEW_LIMIT = 3 << 19;
// The error list shows at most this many entries; the rest are counted.
const LISTED_GROUPS_LIMIT = 500;

// An output as the page shows it: one character per byte, LF line ends,
// cut at a line end past the view limit. positionsOf turns byte offsets
// (ascending) into positions in that text.
function outputView(bytes) {
  let shown = bytes;
  let cut = false;
  if (bytes.length > VIEW_LIMIT) {
    let end = VIEW_LIMIT;
    while (end > 0 && bytes[end - 1] !== 10) end--;
    shown = bytes.subarray(0, end > 0 ? end : VIEW_LIMIT);
    cut = true;
  }
  let text = latin1Text(shown).replace(/\r\n/g, '\n');
  const length = text.length;
  if (cut) text += '... (the view ends here: download the file for all of it)\n';
  const positionsOf = (offsets, into, stride, first) => {
    let dropped = 0;
    let at = 0;
    for (let i = first; i < into.length; i += stride) {
      const target = Math.min(offsets[i], shown.length);
      for (; at < target; at++) if (bytes[at] === 13 && bytes[at + 1] === 10) dropped++;
      into[i] = Math.min(target - dropped, length);
    }
  };
  return { text, cut, positionsOf };
}

// Entries of one place in a row are one group of the list.
const LISTED_VARIANTS_LIMIT = 50;
const placeKey = (d) => [d.severity, d.line, d.column, d.message, d.text].join('\u0000');

// The same diagnostic at the same place in a row (a macro invoked many
// times from one line) is one entry with its count, and the notes of each
// different expansion as its variants (the first few); past the limit
// only counts are kept.
function groupDiagnostics(diagnostics) {
  const groups = [];
  const rest = { entries: 0, errors: 0, warnings: 0 };
  let last = null;
  for (const diagnostic of diagnostics) {
    const kind = diagnostic.severity === 'error' ? 'errors' : diagnostic.severity === 'warning' ? 'warnings' : null;
    const key = placeKey(diagnostic);
    const counted = last !== null && last.key === key ? last.counted : groups.length >= LISTED_GROUPS_LIMIT;
    if (counted && kind) rest[kind]++;
    if (last !== null && last.key === key) {
      last.group.count++;
      const variants = last.group.variants;
      const notes = JSON.stringify(diagnostic.notes);
      if (notes === last.notes) {
        variants[variants.length - 1].count++;
      } else if (variants.length < LISTED_VARIANTS_LIMIT) {
        variants.push({ notes: diagnostic.notes, count: 1 });
        last.notes = notes;
      } else {
        last.group.variantsCut = true;
      }
      continue;
    }
    const group = Object.assign({}, diagnostic, {
      count: 1, variants: [{ notes: diagnostic.notes, count: 1 }], variantsCut: false,
    });
    last = { key, group, counted, notes: JSON.stringify(diagnostic.notes) };
    if (counted) rest.entries++;
    else groups.push(group);
  }
  return { groups, rest };
}

// The written spans with their ranges as positions in the views: source
// line, inline-code from and to, listing from and to.
function viewSpans(spans, inlView, prnView) {
  const positions = new Int32Array(spans.length);
  for (let i = 0; i < spans.length; i += 5) positions[i] = spans[i];
  inlView.positionsOf(spans, positions, 5, 1);
  inlView.positionsOf(spans, positions, 5, 2);
  prnView.positionsOf(spans, positions, 5, 3);
  prnView.positionsOf(spans, positions, 5, 4);
  return positions;
}

function pageResult(result) {
  const inlView = outputView(result.inl);
  const prnView = outputView(result.prn);
  const listed = groupDiagnostics(result.diagnostics);
  return {
    errorCount: result.errorCount,
    runtimeError: result.runtimeError,
    runtimeReason: result.runtimeReason,
    runtimeExplanation: result.runtimeExplanation,
    inl: result.inl,
    prn: result.prn,
    inlText: inlView.text,
    prnText: prnView.text,
    console: result.console,
    diagnostics: listed.groups,
    unlisted: listed.rest,
    spans: viewSpans(result.spans, inlView, prnView),
  };
}

// The way back as the page shows it: the source in the first view, the
// diagnostics of the host text, and the links between their lines.
function pageDisassembly(result) {
  if (result.runtimeError) return Object.assign(pageResult(result), { mode: 'disasm', links: new Uint32Array(0) });
  const view = outputView(result.source);
  const listed = groupDiagnostics(result.diagnostics);
  return {
    mode: 'disasm',
    errorCount: result.diagnostics.filter((d) => d.severity === 'error').length,
    runtimeError: 0,
    inl: result.source,
    prn: new Uint8Array(0),
    inlText: view.text,
    prnText: '',
    console: '',
    diagnostics: listed.groups,
    unlisted: listed.rest,
    spans: new Uint32Array(0),
    links: result.links,
  };
}

const modulePromise = createZarvoModule();
let failed = null;
modulePromise.then((module) => {
  scope.postMessage({ ready: true, version: version(module) });
}, (error) => { failed = error; });

scope.onmessage = async (event) => {
  const request = event.data;
  let module;
  try {
    module = await modulePromise;
  } catch {
    scope.postMessage({ id: request.id, failure: 'the assembler module did not load: ' + String(failed) });
    return;
  }
  let result;
  try {
    result = request.mode === 'disasm'
      ? pageDisassembly(disassemble(module, request.source, request.options))
      : pageResult(assemble(module, request.source, request.options));
    result.wideCharacters = typeof request.source === 'string' ? countWideCharacters(request.source) : 0;
  } catch (error) {
    // The module aborted: it cannot run again, so the page starts a new
    // worker.
    scope.postMessage({ id: request.id, failure: String((error && error.message) || error) });
    return;
  }
  // The page address holds the text: packed here, off the page's thread
  // (null: the page packs it itself).
  try {
    result.packedSource = await encodeSource(typeof request.source === 'string' ? request.source
      : latin1Text(request.source));
  } catch {
    result.packedSource = null;
  }
  result.id = request.id;
  scope.postMessage(result, [result.inl.buffer, result.prn.buffer, result.spans.buffer]
    .concat(result.links ? [result.links.buffer] : []));
};
