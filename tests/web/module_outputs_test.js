// The page's assembler gives byte for byte what the command line writes:
// every golden case and every example, in both languages, with and without
// the source as comments, run through the page's worker code and the
// WebAssembly module under node and compared with the .INL and .PRN files
// of the native program (CR LF and all), with the error total, the
// diagnostics (lines, columns, notes) and the run-time error of a run that
// ends early, with the explanation the program writes. The editor's text
// goes one byte per character (as a Latin-1 file); the links between source
// lines and the views hold what each line wrote.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i + 1 < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const name of ['page', 'zarvo', 'source-dir', 'work']) {
    if (!options[name]) throw new Error('missing --' + name);
    options[name] = path.resolve(options[name]);
  }
  return options;
}

// The worker exactly as the page starts it, answering through a scope of
// our own instead of a worker's global scope.
function startPageWorker(pageDir) {
  const code = fs.readFileSync(path.join(pageDir, 'zarvo-worker.js'), 'utf8');
  const workerMain = new Function('require', '__dirname', code + '\nreturn zarvoWorkerMain;')(require, pageDir);
  const waiting = new Map();
  let version = null;
  const scope = {
    postMessage(message) {
      if (message.ready) {
        version = message.version;
        return;
      }
      const resolve = waiting.get(message.id);
      waiting.delete(message.id);
      resolve(message);
    },
  };
  workerMain(scope);
  let nextId = 1;
  return {
    run(source, options, mode = 'assemble') {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        scope.onmessage({ data: { id, mode, source, options } });
      });
    },
    version: () => version,
  };
}

// Every folder with a source and its options below tests/, wherever the
// golden cases live. A case with files of its own to include is left out:
// the page has no files, so its INCLUDEs differ from the program's by design.
const CASE_FILES = new Set(['source.src', 'options', 'expected.inl', 'expected.prn', 'expected.console']);

function goldenCases(sourceDir) {
  const found = [];
  const visit = (dir) => {
    const entries = fs.readdirSync(dir, { withFileTypes: true });
    const names = new Set(entries.map((entry) => entry.name));
    if (names.has('source.src') && names.has('options') && names.has('expected.inl')) {
      const includes = [...names].some((name) => !CASE_FILES.has(name));
      if (!includes) found.push({ name: path.relative(sourceDir, dir), file: path.join(dir, 'source.src') });
      return;
    }
    for (const entry of entries) if (entry.isDirectory()) visit(path.join(dir, entry.name));
  };
  visit(path.join(sourceDir, 'tests'));
  return found.sort((a, b) => a.name.localeCompare(b.name));
}

function examples(sourceDir) {
  const dir = path.join(sourceDir, 'examples');
  return fs.readdirSync(dir).filter((name) => name.endsWith('.src')).sort()
    .map((name) => ({ name: 'examples/' + name, file: path.join(dir, name) }));
}

const SOURCE_NAME = 'routine.src';

// The native program on a copy of the source in a folder of its own, with
// its diagnostics (errors and warnings) on standard error.
function runNative(zarvo, workDir, sourceBytes, options) {
  fs.rmSync(workDir, { recursive: true, force: true });
  fs.mkdirSync(workDir, { recursive: true });
  fs.writeFileSync(path.join(workDir, SOURCE_NAME), sourceBytes);
  const run = childProcess.spawnSync(zarvo, ['--diagnostics', SOURCE_NAME, options.sourceAsComment ? 'Y' : 'N',
    options.pascal ? 'P' : 'M'], { cwd: workDir, stdio: ['ignore', 'pipe', 'pipe'], timeout: 120000 });
  const read = (name) => {
    const file = path.join(workDir, name);
    return fs.existsSync(file) ? fs.readFileSync(file) : null;
  };
  const total = /^(-?\d+) Errors\.$/m.exec(run.stdout.toString('latin1'));
  return {
    status: run.status,
    stderr: run.stderr.toString('latin1'),
    errorCount: total ? Number(total[1]) : null,
    inl: read('routine.INL'),
    prn: read('routine.PRN'),
  };
}

// The first line that differs, with its line ends shown.
function firstDifference(expected, actual) {
  const a = expected.toString('latin1').split('\n');
  const b = Buffer.from(actual).toString('latin1').split('\n');
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (a[i] !== b[i]) {
      return `line ${i + 1}: native ${JSON.stringify(a[i])}, page ${JSON.stringify(b[i])}`;
    }
  }
  return 'same lines, different bytes';
}

// The page's diagnostics (each entry stands for its count of ones at the
// same place in a row, with the notes of each variant) in the form the
// command line prints them.
function diagnosticLines(entries, name = SOURCE_NAME) {
  const diagnostics = entries.flatMap((entry) => {
    assert.ok(!entry.variantsCut, 'every variant listed');
    assert.strictEqual(entry.variants.reduce((sum, variant) => sum + variant.count, 0), entry.count);
    return entry.variants.flatMap((variant) => Array(variant.count).fill(Object.assign({}, entry, { notes: variant.notes })));
  });
  const place = (line, column) => name + (line ? ':' + line + (column ? ':' + column : '') : '');
  return diagnostics.map((d) => `${place(d.line, d.column)}: ${d.severity}: ${d.message}${d.text ? ': ' + d.text : ''}\n` +
    d.notes.map((note) => `${place(note.line, note.column)}: note: ${note.text}\n`).join('')).join('');
}

function compareOutputs(native, page) {
  assert.strictEqual(native.status, page.runtimeError, 'exit code against run-time error');
  assert.strictEqual(page.unlisted.entries, 0, 'every diagnostic listed');
  const runtimeLine = page.runtimeError ? `Runtime error ${page.runtimeError}: ${page.runtimeReason}\n` : '';
  const reported = diagnosticLines(page.diagnostics) + runtimeLine;
  assert.strictEqual(native.stderr.slice(0, reported.length), reported, 'diagnostics');
  // After a run-time error the command line adds a line in plain words: the
  // bound that ended the run, which the page shows too.
  const explanation = native.stderr.slice(reported.length);
  if (page.runtimeError === 0) {
    assert.strictEqual(explanation, '');
  } else if (!/\(run-time error \d+\)\n$/.test(explanation)) {
    assert.strictEqual(explanation, `zarvo: ${page.runtimeExplanation}\n`, 'the explanation of the bound');
  }
  if (page.runtimeError !== 0) {
    assert.strictEqual(native.inl, null, 'the native run left no inline code');
    assert.strictEqual(page.inl.length + page.prn.length, 0, 'the page offers no outputs');
    return;
  }
  assert.strictEqual(page.errorCount, native.errorCount, 'error total');
  for (const kind of ['inl', 'prn']) {
    assert.ok(native[kind], `native ${kind} written`);
    if (!native[kind].equals(Buffer.from(page[kind]))) {
      assert.fail(`${kind}: ${firstDifference(native[kind], page[kind])}`);
    }
  }
}

// What each source line wrote, as the views show it: a statement its items
// and its listing line, a macro invocation the lines of its expansion, a
// line skipped by IF or a comment nothing in the inline code.
async function checkLineLinks(worker, file) {
  const text = fs.readFileSync(file, 'latin1');
  const lines = text.split('\n');
  const lineOf = (start) => lines.findIndex((line) => line.startsWith(start)) + 1;
  for (const sourceAsComment of [false, true]) {
    const page = await worker.run(text, { pascal: true, sourceAsComment, warnings: false });
    const spans = [];
    for (let i = 0; i < page.spans.length; i += 5) spans.push(page.spans.slice(i, i + 5));
    const wrote = (line) => {
      const mine = spans.filter((span) => span[0] === line);
      return {
        inl: mine.map((span) => page.inlText.slice(span[1], span[2])).join(''),
        prn: mine.map((span) => page.prnText.slice(span[3], span[4])).join(''),
      };
    };
    for (let i = 1; i < spans.length; i++) {
      assert.ok(spans[i][0] >= spans[i - 1][0], 'spans in source order');
      assert.ok(spans[i][1] >= spans[i - 1][2] && spans[i][3] >= spans[i - 1][4], 'spans one after the other');
    }
    const move = wrote(lineOf('        MOV     CX,[BP+COUNT]'));
    assert.match(move.inl, /^\$8B\/\$8E\/\$04\/\$00 *(\(\*.*\*\))?\n$/, 'the items of MOV');
    assert.match(move.prn, /^\*0000 \$8B\/\$8E\/\$04\/\$00 +MOV CX,\[BP\+COUNT\] ; CX := Count\n$/);
    const invocation = wrote(lineOf('        SUMUP   LODSB'));
    for (const part of ['/$E3/$05', '/$AC', '/$03/$D0', '/$E2/$FB']) assert.ok(invocation.inl.includes(part), part);
    assert.match(invocation.prn, /SUMUP LODSB\n.*JCXZ DONEA\n.*LODSB.*\n.*ADD DX,AX\n.*LOOP NEXTA\n.*DONEA/s);
    assert.strictEqual(wrote(lineOf('COUNT   EQU     6')).prn, '', 'a line skipped by IF');
    assert.strictEqual(wrote(lineOf('SUMUP   MACRO')).prn, '', 'a macro definition');
    const comment = wrote(1);
    assert.strictEqual(comment.inl.startsWith('$') || comment.inl.startsWith('/'), false, 'a comment has no items');
    assert.strictEqual(comment.inl === '', !sourceAsComment, 'a comment is in the inline code only as a comment');
    assert.match(comment.prn, /^\*0000 +; checksum\.src/);
  }
}

const SKIP = 77;

// The way back gives what `zarvo --disassemble` writes for a file of the
// same name, its errors as the program prints them, and links each line of
// the source to the host lines whose elements it writes.
const HOST_TEXTS = [
  { name: 'pascal', exact: false, text: 'procedure P;\nbegin\n  inline(\n    $8B/$4E/$06  { count }\n' +
    '    /$89/$C1\n    /$E2/$FC);\nend;\n', links: [['MOV     CX,[BP+6]', '$8B/$4E/$06'], ['MOV     CX,AX', '$89/$C1'],
    ['LOOP', '$E2/$FC']] },
  { name: 'exact', exact: true, text: 'begin inline($89/$C1); end.\n', links: [] },
  { name: 'modula', exact: false, text: 'MODULE M;\nBEGIN\n  CODE (0C3H,\n    90H (* nop *), 0E8H, 0, 0);\n' +
    '  CODE (0FCH);\nEND M.\n', links: [['RET', 'CODE (0C3H'], ['CLD', 'CODE (0FCH']] },
  { name: 'bad', exact: false, text: 'begin inline($C3/$ZZ); end.\n', links: [] },
];

async function checkWayBack(worker, zarvo, workDir) {
  for (const entry of HOST_TEXTS) {
    fs.rmSync(workDir, { recursive: true, force: true });
    fs.mkdirSync(workDir, { recursive: true });
    fs.writeFileSync(path.join(workDir, entry.name), entry.text, 'latin1');
    const native = childProcess.spawnSync(zarvo, ['--disassemble'].concat(entry.exact ? ['--exact'] : [], [entry.name]),
      { cwd: workDir, stdio: ['ignore', 'pipe', 'pipe'], timeout: 120000 });
    const page = await worker.run(entry.text, { exact: entry.exact, name: entry.name }, 'disasm');
    assert.ok(!page.failure, page.failure);
    assert.strictEqual(page.inlText, native.stdout.toString('latin1'), `${entry.name}: the source`);
    assert.strictEqual(diagnosticLines(page.diagnostics, entry.name), native.stderr.toString('latin1'),
      `${entry.name}: the errors`);
    assert.strictEqual(page.errorCount > 0, native.status !== 0, `${entry.name}: errors against the exit code`);
    const hostLines = entry.text.split('\n');
    const sourceLines = page.inlText.split('\n');
    const pairs = [];
    for (let i = 0; i < page.links.length; i += 2) pairs.push([page.links[i], page.links[i + 1]]);
    for (const [sourcePart, hostPart] of entry.links) {
      const sourceLine = sourceLines.findIndex((line) => line.includes(sourcePart)) + 1;
      const linked = pairs.filter(([, source]) => source === sourceLine).map(([host]) => hostLines[host - 1]);
      assert.ok(sourceLine > 0 && linked.length > 0 && linked.every((line) => line.includes(hostPart)),
        `${entry.name}: "${sourcePart}" comes from ${JSON.stringify(linked)}`);
    }
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (!fs.existsSync(path.join(options.page, 'zarvo-worker.js'))) {
    // The page's build says why it left the page out (npm ci failed).
    const note = path.join(options.page, 'page-not-built.txt');
    const reason = fs.existsSync(note) ? fs.readFileSync(note, 'utf8').trim() : 'zarvo-worker.js is missing';
    const ci = process.env.CI === 'true';
    console.log(`${ci ? 'FAIL' : 'skipped'}: the page was not built: ${reason}`);
    process.exitCode = ci ? 1 : SKIP;
    return;
  }
  const worker = startPageWorker(options.page);
  const sources = goldenCases(options['source-dir']).concat(examples(options['source-dir']));
  assert.ok(sources.length >= 10, 'golden cases and examples found');
  // Sources that end early or have no file of their own.
  const inline = [
    { name: 'macro that invokes itself', bytes: Buffer.from('M MACRO\r\n M\r\n ENDM\r\n M\r\n END\r\n') },
    { name: 'empty text', bytes: Buffer.alloc(0) },
  ];
  for (const entry of inline) sources.push(entry);

  let passed = 0;
  let failed = 0;
  const settings = [];
  for (const pascal of [true, false]) {
    for (const sourceAsComment of [false, true]) settings.push({ pascal, sourceAsComment, warnings: true });
  }
  let serial = 0;
  for (const entry of sources) {
    const bytes = entry.bytes || fs.readFileSync(entry.file);
    for (const setting of settings) {
      const label = `${entry.name} (${setting.pascal ? 'Pascal' : 'Modula-2'}${setting.sourceAsComment ? ', comments' : ''})`;
      try {
        const native = runNative(options.zarvo, path.join(options.work, String(serial++)), bytes, setting);
        const page = await worker.run(new Uint8Array(bytes), setting);
        assert.ok(!page.failure, 'the worker failed: ' + page.failure);
        compareOutputs(native, page);
        passed++;
      } catch (error) {
        failed++;
        console.log(`FAIL ${label}: ${error.message}`);
      }
    }
  }

  // The page has no files: an INCLUDE is an error at its own line that
  // says so, and the lines after it are assembled.
  try {
    const page = await worker.run(new Uint8Array(Buffer.from(' NOP\n INCLUDE defs.inc\n NOP\n')),
      { pascal: true, sourceAsComment: false, warnings: true });
    assert.deepStrictEqual(page.diagnostics.map((d) => [d.line, d.column, d.message, d.text]),
      [[2, 10, 'Include-Error', 'defs.inc: files cannot be included here']]);
    assert.match(Buffer.from(page.inl).toString('latin1'), /\$90\r\n\/\$90\r\n/);
    passed++;
  } catch (error) {
    failed++;
    console.log(`FAIL an INCLUDE in the page: ${error.message}`);
  }

  // The page sends the editor's text one byte per character up to U+00FF,
  // as a Latin-1 file holds it; a character beyond goes as its UTF-8 bytes.
  const texts = [
    { name: 'an example', text: fs.readFileSync(examples(options['source-dir'])[0].file, 'latin1') },
    { name: 'Latin-1 letters in a constant and a string', text: "C6 EQU 'ÈA'\n\tDB\t'Grüße ÿ',0\n\tMOV\tAL,'é'\n" },
    { name: 'bytes 80-9F and a tab in a comment', text: '\tNOP\t; \u0080\u0085\u009f\tend\n' },
    { name: 'characters beyond U+00FF', text: "\tDB\t'€ → 😀'\n" },
  ];
  const setting = { pascal: true, sourceAsComment: true, warnings: true };
  for (const entry of texts) {
    try {
      const bytes = Buffer.concat([...entry.text].map((c) => c.codePointAt(0) <= 0xFF
        ? Buffer.from([c.codePointAt(0)]) : Buffer.from(c, 'utf8')));
      const fromText = await worker.run(entry.text, setting);
      compareOutputs(runNative(options.zarvo, path.join(options.work, 'text'), bytes, setting), fromText);
      passed++;
    } catch (error) {
      failed++;
      console.log(`FAIL text through the editor's encoding, ${entry.name}: ${error.message}`);
    }
  }

  try {
    await checkWayBack(worker, options.zarvo, path.join(options.work, 'way-back'));
    passed++;
  } catch (error) {
    failed++;
    console.log(`FAIL the way back: ${error.stack}`);
  }

  try {
    await checkLineLinks(worker, path.join(options['source-dir'], 'examples', 'checksum.src'));
    // The version the page shows is the one in the listing's title.
    const page = await worker.run('\tNOP\n', setting);
    assert.match(worker.version(), /^ZARVO \d/);
    assert.ok(Buffer.from(page.prn).toString('latin1').startsWith(worker.version() + ' '), 'version in the title');
    passed++;
  } catch (error) {
    failed++;
    console.log(`FAIL line links: ${error.stack}`);
  }

  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.log(`FAIL ${error.stack || error}`);
  process.exitCode = 1;
});
