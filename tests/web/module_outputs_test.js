// The page's assembler gives byte for byte what the command line writes:
// every golden case and every example, in both languages, with and without
// the source as comments, run through the page's worker code and the
// WebAssembly module under node and compared with the .INL and .PRN files
// of the native program (CR LF and all), with the error total, the
// diagnostics (lines, columns, notes) and the run-time error of a run that
// ends early.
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
    run(source, options) {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        scope.onmessage({ data: { id, source, options } });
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

// The page's diagnostics in the form the command line prints them.
function diagnosticLines(diagnostics) {
  const place = (line, column) => SOURCE_NAME + (line ? ':' + line + (column ? ':' + column : '') : '');
  return diagnostics.map((d) => `${place(d.line, d.column)}: ${d.severity}: ${d.message}${d.text ? ': ' + d.text : ''}\n` +
    d.notes.map((note) => `${place(note.line, note.column)}: note: ${note.text}\n`).join('')).join('');
}

function compareOutputs(native, page) {
  assert.strictEqual(native.status, page.runtimeError, 'exit code against run-time error');
  const runtimeLine = page.runtimeError ? `Runtime error ${page.runtimeError}: ${page.runtimeReason}\n` : '';
  // After a run-time error the command line adds a line in plain words.
  const reported = diagnosticLines(page.diagnostics) + runtimeLine;
  assert.strictEqual(native.stderr.slice(0, reported.length), reported, 'diagnostics');
  assert.match(native.stderr.slice(reported.length), page.runtimeError ? /^zarvo: [^\n]*\n$/ : /^$/);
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

async function main() {
  const options = parseArguments(process.argv.slice(2));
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

  // The page sends the editor's text as UTF-8: the same as the file.
  try {
    const file = examples(options['source-dir'])[0].file;
    const setting = { pascal: true, sourceAsComment: true, warnings: true };
    const fromText = await worker.run(fs.readFileSync(file, 'utf8'), setting);
    compareOutputs(runNative(options.zarvo, path.join(options.work, 'text'), fs.readFileSync(file), setting), fromText);
    // The version the page shows is the one in the listing's title.
    assert.match(worker.version(), /^ZARVO \d/);
    assert.ok(Buffer.from(fromText.prn).toString('latin1').startsWith(worker.version() + ' '), 'version in the title');
    passed++;
  } catch (error) {
    failed++;
    console.log(`FAIL text through the editor's encoding: ${error.message}`);
  }

  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.log(`FAIL ${error.stack || error}`);
  process.exitCode = 1;
});
