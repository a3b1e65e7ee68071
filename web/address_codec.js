// The page address that holds a routine: "#lang=pascal&comments=1&warnings=1
// &name=NAME&src=FORM" ("mode=disasm" and "exact=1" for the way back from
// inline code), where FORM is "t" and the text's UTF-8 bytes, or "z"
// and those bytes deflated (raw deflate), both in base64url without padding.
// Every link the page has written opens as it did; a link that cannot be
// read whole says what was wrong and gives what could be read.

// A source that unpacks to more than this is refused, so that a crafted
// link cannot exhaust the tab's memory.
export const UNPACKED_LIMIT = 64 << 20;
// A packed source longer than this is not read at all.
const PACKED_LIMIT = 96 << 20;

export const DEFAULT_NAME = 'routine';
const KNOWN_FIELDS = ['mode', 'exact', 'lang', 'comments', 'warnings', 'name', 'src'];
const BASE64URL = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

const canCompress = typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';

// A file name for the downloads: letters, digits, "_", "." and "-".
export function safeName(name) {
  const cleaned = String(name).replace(/[^A-Za-z0-9_.-]/g, '').slice(0, 64);
  return cleaned || DEFAULT_NAME;
}

export function toBase64Url(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

class LinkProblem extends Error {}

// Base64url (or plain base64) without padding to bytes. A character outside
// the alphabet is a LinkProblem; a length no encoder writes (the link was
// cut) is a problem, and the whole bytes before it are kept.
export function fromBase64Url(text, problems) {
  const value = text.replace(/=+$/, '');
  const bytes = new Uint8Array(Math.floor((value.length * 3) / 4));
  let bits = 0;
  let held = 0;
  let at = 0;
  for (let i = 0; i < value.length; i++) {
    const character = value[i];
    let digit = BASE64URL.indexOf(character);
    if (character === '+') digit = 62;
    if (character === '/') digit = 63;
    if (digit < 0) {
      throw new LinkProblem(`the source in the link is not base64: ${JSON.stringify(character)} at position ${i + 2} ` +
        'of the src parameter');
    }
    held = (held << 6) | digit;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[at++] = (held >> bits) & 0xFF;
    }
  }
  if (value.length % 4 === 1) {
    problems.push('the source in the link is cut short (its base64 ends in the middle of a byte)');
  }
  return bytes.subarray(0, at);
}

function joinChunks(chunks, total) {
  const whole = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.length;
  }
  return whole;
}

// Runs bytes through a (de)compression stream. What came out before a
// failure is kept: a link cut short still gives its beginning.
async function transform(bytes, stream, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    let step;
    try {
      step = await reader.read();
    } catch {
      return { bytes: joinChunks(chunks, total), failed: true, tooLarge: false };
    }
    if (step.done) return { bytes: joinChunks(chunks, total), failed: false, tooLarge: false };
    total += step.value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      return { bytes: new Uint8Array(0), failed: false, tooLarge: true };
    }
    chunks.push(step.value);
  }
}

const utf8 = new TextDecoder('utf-8');
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

// The text of UTF-8 bytes; bytes that are no UTF-8 (a link cut inside a
// character) are a problem, and become U+FFFD in the text.
function textOf(bytes, problems) {
  try {
    return strictUtf8.decode(bytes);
  } catch {
    problems.push('the source in the link is not whole UTF-8 text (it may be cut short); ' +
      'what could not be read is marked');
    return utf8.decode(bytes);
  }
}

export async function encodeSource(text) {
  const bytes = new TextEncoder().encode(text);
  if (!canCompress) return 't' + toBase64Url(bytes);
  const packed = await transform(bytes, new CompressionStream('deflate-raw'), Infinity);
  return 'z' + toBase64Url(packed.bytes);
}

// The text of a src parameter, or null when none could be read, with the
// problems met on the way.
async function decodeSource(value, problems) {
  if (value.length > PACKED_LIMIT) {
    problems.push(`the source in the link is too large (${value.length.toLocaleString('en')} characters)`);
    return null;
  }
  const form = value[0];
  if (form !== 't' && form !== 'z') {
    problems.push(`the source in the link has an unknown form ${JSON.stringify(value.slice(0, 1))} ` +
      '(the page writes "t" or "z")');
    return null;
  }
  const bytes = fromBase64Url(value.slice(1), problems);
  if (form === 't') return textOf(bytes, problems);
  if (!canCompress) {
    problems.push('this browser cannot unpack the source in the link (it has no DecompressionStream)');
    return null;
  }
  const plain = await transform(bytes, new DecompressionStream('deflate-raw'), UNPACKED_LIMIT);
  if (plain.tooLarge) {
    problems.push(`the source in the link unpacks to more than ${UNPACKED_LIMIT >> 20} MB, more than the page reads`);
    return null;
  }
  if (plain.failed) {
    if (plain.bytes.length === 0) {
      problems.push('the source in the link is not deflate data (or is cut short before its first line)');
      return null;
    }
    problems.push('the packed source in the link ends early (the link is cut short): ' +
      'the editor holds what could be read');
  }
  return textOf(plain.bytes, problems);
}

// The address of a routine: its settings and its source ("src" left out
// when the encoded source is longer than sourceLimit); encoded: the source
// already packed by encodeSource, when it was.
export async function encodeLink(routine, sourceLimit, encoded = null) {
  if (encoded === null) encoded = await encodeSource(routine.text);
  const fields = new URLSearchParams();
  if (routine.mode === 'disasm') {
    fields.set('mode', 'disasm');
    if (routine.exact) fields.set('exact', '1');
  }
  fields.set('lang', routine.pascal ? 'pascal' : 'modula2');
  if (routine.comments) fields.set('comments', '1');
  if (routine.warnings) fields.set('warnings', '1');
  fields.set('name', routine.name);
  const fits = encoded.length <= sourceLimit;
  if (fits) fields.set('src', encoded);
  return { hash: '#' + fields.toString(), fits };
}

// Reads a page address: null when it holds no routine; otherwise the
// settings, the text (null when none could be read) and the problems, each
// in words a user can act on.
export async function decodeLink(hash) {
  const fields = new URLSearchParams(hash.replace(/^#/, ''));
  if (!fields.has('src') && !fields.has('lang') && !fields.has('mode')) return null;
  const problems = [];
  const unknown = [...new Set([...fields.keys()].filter((key) => !KNOWN_FIELDS.includes(key)))];
  if (unknown.length > 0) {
    problems.push(`the link has ${unknown.length === 1 ? 'a parameter' : 'parameters'} this page does not know ` +
      `(${unknown.map((key) => JSON.stringify(key)).join(', ')}), left out`);
  }
  const language = fields.get('lang');
  if (language !== null && language !== 'pascal' && language !== 'modula2') {
    problems.push(`the language ${JSON.stringify(language)} in the link is neither "pascal" nor "modula2": ` +
      'Modula-2 is chosen');
  }
  const mode = fields.get('mode');
  if (mode !== null && mode !== 'assemble' && mode !== 'disasm') {
    problems.push(`the mode ${JSON.stringify(mode)} in the link is neither "assemble" nor "disasm": ` +
      'assembling is chosen');
  }
  const routine = {
    mode: mode === 'disasm' ? 'disasm' : 'assemble',
    exact: fields.get('exact') === '1',
    pascal: language === 'pascal',
    comments: fields.get('comments') === '1',
    warnings: fields.get('warnings') === '1',
    name: safeName(fields.get('name') || DEFAULT_NAME),
    text: null,
    problems,
  };
  if (fields.has('src')) {
    try {
      routine.text = await decodeSource(fields.get('src'), problems);
    } catch (error) {
      if (!(error instanceof LinkProblem)) throw error;
      problems.push(error.message);
      routine.text = null;
    }
  }
  return routine;
}
