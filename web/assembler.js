// Calls the WebAssembly module of the assembler core and unpacks what a run
// produced (the layout is written by src/web/page_assembly.cpp). Part of the
// page's worker (see build_page.js).
import { latin1Text, sourceBytes } from './source_bytes.js';

const OPTION_PASCAL = 1;
const OPTION_SOURCE_AS_COMMENT = 2;
const OPTION_WARNINGS = 4;
const RUNTIME_OUT_OF_MEMORY = 203;
const SEVERITIES = ['error', 'warning', 'note'];

class ResultReader {
  constructor(bytes) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    this.at = 0;
  }

  number() {
    const value = this.view.getUint32(this.at, true);
    this.at += 4;
    return value;
  }

  signed() {
    const value = this.view.getInt32(this.at, true);
    this.at += 4;
    return value;
  }

  // The bytes as they are: the outputs are offered for download unchanged.
  bytesField() {
    const length = this.number();
    const field = this.bytes.slice(this.at, this.at + length);
    this.at += length;
    return field;
  }

  text() {
    return latin1Text(this.bytesField());
  }
}

function readDiagnostics(reader) {
  const diagnostics = [];
  const count = reader.number();
  for (let i = 0; i < count; i++) {
    const diagnostic = {
      severity: SEVERITIES[reader.number()] || 'error',
      line: reader.number(),
      column: reader.number(),
      message: reader.text(),
      text: reader.text(),
      notes: [],
    };
    const notes = reader.number();
    for (let n = 0; n < notes; n++) {
      diagnostic.notes.push({ line: reader.number(), column: reader.number(), text: reader.text() });
    }
    diagnostics.push(diagnostic);
  }
  return diagnostics;
}

function unpack(bytes) {
  const reader = new ResultReader(bytes);
  const result = {
    errorCount: reader.signed(),
    runtimeError: reader.signed(),
    runtimeReason: reader.text(),
    runtimeExplanation: reader.text(),
    inl: reader.bytesField(),
    prn: reader.bytesField(),
    console: reader.text(),
    diagnostics: [],
    spans: null,
  };
  result.diagnostics = readDiagnostics(reader);
  // Each span: source line, inline-code begin and end, listing begin and
  // end, as byte offsets.
  const spans = reader.number();
  result.spans = new Uint32Array(spans * 5);
  for (let i = 0; i < result.spans.length; i++) result.spans[i] = reader.number();
  return result;
}

function zeroEndedText(module, at) {
  let end = at;
  while (module.HEAPU8[end] !== 0) end++;
  return latin1Text(module.HEAPU8.subarray(at, end));
}

// The end of a run whose module ran out of memory before it could pack a
// result: the words are the core's.
function outOfMemory(module) {
  return {
    errorCount: 0,
    runtimeError: RUNTIME_OUT_OF_MEMORY,
    runtimeReason: zeroEndedText(module, module._zarvo_runtime_reason(RUNTIME_OUT_OF_MEMORY)),
    runtimeExplanation: zeroEndedText(module, module._zarvo_runtime_explanation(RUNTIME_OUT_OF_MEMORY)),
    inl: new Uint8Array(0),
    prn: new Uint8Array(0),
    console: '',
    diagnostics: [],
    spans: new Uint32Array(0),
  };
}

// Runs one whole assembly. The source is the bytes of a source file, or a
// text, which goes one byte per character (see sourceBytes).
// Copies a packed result out of the module's heap and frees it; null stays
// null (the module's memory ran out).
function takeResult(module, result) {
  if (result === 0) return null;
  try {
    const data = module._zarvo_result_data(result);
    const size = module._zarvo_result_size(result);
    // The heap may have grown during the run: read it through the module's
    // current view, and copy before the result is freed.
    return module.HEAPU8.slice(data, data + size);
  } finally {
    module._zarvo_result_free(result);
  }
}

// Calls a function of the module on bytes copied into its heap.
function callWithBytes(module, byteArrays, call) {
  const places = [];
  try {
    for (const bytes of byteArrays) {
      const at = module._malloc(Math.max(bytes.length, 1));
      if (at === 0) return 0;
      module.HEAPU8.set(bytes, at);
      places.push(at);
    }
    return call(...places);
  } finally {
    for (const at of places) module._free(at);
  }
}

// The way back: a host text (string or bytes) to ZARVO source, with the
// links [host line, source line] as pairs of numbers.
export function disassemble(module, text, options) {
  const bytes = typeof text === 'string' ? sourceBytes(text) : text;
  const name = sourceBytes(options.name || 'routine');
  const packed = takeResult(module, callWithBytes(module, [bytes, name], (textAt, nameAt) =>
    module._zarvo_disassemble(textAt, bytes.length, nameAt, name.length, options.exact ? 1 : 0)));
  if (packed === null) return outOfMemory(module);
  const reader = new ResultReader(packed);
  const source = reader.bytesField();
  const diagnostics = readDiagnostics(reader);
  const links = new Uint32Array(reader.number() * 2);
  for (let i = 0; i < links.length; i++) links[i] = reader.number();
  return { source, diagnostics, links };
}

export function assemble(module, source, options) {
  const bytes = typeof source === 'string' ? sourceBytes(source) : source;
  const flags = (options.pascal ? OPTION_PASCAL : 0) | (options.sourceAsComment ? OPTION_SOURCE_AS_COMMENT : 0) |
    (options.warnings ? OPTION_WARNINGS : 0);
  const packed = takeResult(module, callWithBytes(module, [bytes], (sourceAt) =>
    module._zarvo_assemble(sourceAt, bytes.length, flags)));
  return packed === null ? outOfMemory(module) : unpack(packed);
}

export function version(module) {
  return zeroEndedText(module, module._zarvo_version());
}

