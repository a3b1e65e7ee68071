// A source's bytes and its text, one character per byte, as the assembler
// reads a file: byte C8 is U+00C8. (TextDecoder's "latin1" is windows-1252,
// which maps 80-9F elsewhere.) Shared by the page and its worker.

export function latin1Text(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return text;
}

// The characters of a text that no source byte can be (beyond U+00FF).
export function countWideCharacters(text) {
  let count = 0;
  for (let at = 0; at < text.length; at++) {
    const code = text.charCodeAt(at);
    // A pair of surrogates is one character.
    if (code > 0xFF && !(code >= 0xDC00 && code <= 0xDFFF)) count++;
  }
  return count;
}

// Text to bytes one byte per character up to U+00FF; a character beyond it
// (which no byte of a source can be) goes as its UTF-8 bytes, as a file
// saved by a UTF-8 editor would hold it.
export function sourceBytes(text) {
  let wide = false;
  for (let at = 0; at < text.length && !wide; at++) wide = text.charCodeAt(at) > 0xFF;
  if (!wide) {
    const bytes = new Uint8Array(text.length);
    for (let at = 0; at < text.length; at++) bytes[at] = text.charCodeAt(at);
    return bytes;
  }
  const encoder = new TextEncoder();
  const parts = [...text].map((character) => {
    const code = character.codePointAt(0);
    return code <= 0xFF ? Uint8Array.of(code) : encoder.encode(character);
  });
  const bytes = new Uint8Array(parts.reduce((total, part) => total + part.length, 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}
