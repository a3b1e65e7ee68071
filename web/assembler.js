// Calls the WebAssembly module of the assembler core and unpacks what a run
// produced (the layout is written by src/web/page_assembly.cpp). Shared by the
// page's worker and the tests under node.
'use strict';

var ZarvoAssembler = (function () {
  var OPTION_PASCAL = 1;
  var OPTION_SOURCE_AS_COMMENT = 2;
  var OPTION_WARNINGS = 4;
  var RUNTIME_OUT_OF_MEMORY = 203;

  function Reader(bytes) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    this.at = 0;
  }
  Reader.prototype.number = function () {
    var value = this.view.getUint32(this.at, true);
    this.at += 4;
    return value;
  };
  Reader.prototype.signed = function () {
    var value = this.view.getInt32(this.at, true);
    this.at += 4;
    return value;
  };
  // The bytes as they are: the outputs are offered for download unchanged.
  Reader.prototype.bytesField = function () {
    var length = this.number();
    var field = this.bytes.slice(this.at, this.at + length);
    this.at += length;
    return field;
  };
  Reader.prototype.text = function () {
    return decodeText(this.bytesField());
  };

  var decoder = new TextDecoder('utf-8');
  var encoder = new TextEncoder();
  function decodeText(bytes) {
    return decoder.decode(bytes);
  }

  var SEVERITIES = ['error', 'warning', 'note'];

  function unpack(bytes) {
    var reader = new Reader(bytes);
    var result = {
      errorCount: reader.signed(),
      runtimeError: reader.signed(),
      runtimeReason: reader.text(),
      inl: reader.bytesField(),
      prn: reader.bytesField(),
      console: reader.text(),
      diagnostics: []
    };
    var count = reader.number();
    for (var i = 0; i < count; i++) {
      var diagnostic = {
        severity: SEVERITIES[reader.number()] || 'error',
        line: reader.number(),
        column: reader.number(),
        message: reader.text(),
        text: reader.text(),
        notes: []
      };
      var notes = reader.number();
      for (var n = 0; n < notes; n++) {
        diagnostic.notes.push({ line: reader.number(), column: reader.number(), text: reader.text() });
      }
      result.diagnostics.push(diagnostic);
    }
    return result;
  }

  function outOfMemory() {
    return {
      errorCount: 0, runtimeError: RUNTIME_OUT_OF_MEMORY, runtimeReason: 'heap overflow error',
      inl: new Uint8Array(0), prn: new Uint8Array(0), console: '', diagnostics: []
    };
  }

  // Runs one whole assembly. The source is a string (sent as UTF-8, as an
  // editor saves it) or the bytes of a source file.
  function assemble(module, source, options) {
    var bytes = typeof source === 'string' ? encoder.encode(source) : source;
    var flags = (options.pascal ? OPTION_PASCAL : 0) | (options.sourceAsComment ? OPTION_SOURCE_AS_COMMENT : 0) |
      (options.warnings ? OPTION_WARNINGS : 0);
    var sourceAt = module._malloc(Math.max(bytes.length, 1));
    if (sourceAt === 0) return outOfMemory();
    var result = 0;
    try {
      module.HEAPU8.set(bytes, sourceAt);
      result = module._zarvo_assemble(sourceAt, bytes.length, flags);
    } finally {
      module._free(sourceAt);
    }
    if (result === 0) return outOfMemory();
    try {
      var data = module._zarvo_result_data(result);
      var size = module._zarvo_result_size(result);
      // The heap may have grown during the run: read it through the
      // module's current view, and copy before the result is freed.
      return unpack(module.HEAPU8.slice(data, data + size));
    } finally {
      module._zarvo_result_free(result);
    }
  }

  function version(module) {
    var at = module._zarvo_version();
    var end = at;
    while (module.HEAPU8[end] !== 0) end++;
    return decodeText(module.HEAPU8.slice(at, end));
  }

  return { assemble: assemble, version: version, decodeText: decodeText };
})();

if (typeof module === 'object' && module.exports) module.exports = ZarvoAssembler;
