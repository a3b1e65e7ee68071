// Lays out the browser page: copies its files, bundles the page's script
// with the editor into one plain script, and the assembler module with the
// worker's code into another (esbuild, installed by npm ci from
// web/package-lock.json), and writes the shipped examples into a script of
// their own. Run by the emscripten build (web/CMakeLists.txt).
'use strict';

const fs = require('fs');
const path = require('path');

const NOTE = 'page-not-built.txt';

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) {
      throw new Error('usage: --page DIR --module FILE --examples DIR --node-modules DIR --out DIR');
    }
    options[argv[i].slice(2)] = argv[i + 1];
  }
  for (const name of ['page', 'module', 'examples', 'node-modules', 'out']) {
    if (!options[name]) throw new Error('missing --' + name);
  }
  return options;
}

// Written through a temporary name, so that a page being served never shows
// half a file.
function writeFile(file, text) {
  const temporary = file + '.tmp';
  fs.writeFileSync(temporary, text);
  fs.renameSync(temporary, file);
}

// A script and what it imports as one plain script (no modules: a page
// opened from file:// may not load them).
function bundle(options, esbuild, entry, minify) {
  const result = esbuild.buildSync({
    entryPoints: [path.join(options.page, entry)],
    bundle: true,
    format: 'iife',
    target: ['es2020'],
    minify,
    legalComments: 'eof',
    nodePaths: [options['node-modules']],
    write: false,
    logLevel: 'warning',
  });
  return result.outputFiles[0].text;
}

// The worker's whole code as the body of one function: the page loads it
// with a plain script element (which works from file:// too) and starts the
// worker from the function's text.
function workerBundle(options, esbuild) {
  const parts = [fs.readFileSync(options.module, 'utf8'), bundle(options, esbuild, 'worker.js', false)];
  return '// The assembler module and the page worker\'s code, built from web/ and the core.\n' +
    '// eslint-disable-next-line no-unused-vars\n' +
    'function zarvoWorkerMain(scope) {\n' + parts.join('\n;\n') + '\n}\n';
}

// Each example with the words of its first comment line ("; FILL.SRC: fast
// word fill") for the menu.
function examplesScript(directory) {
  const examples = fs.readdirSync(directory)
    .filter((name) => name.endsWith('.src'))
    .sort()
    .map((name) => {
      const source = fs.readFileSync(path.join(directory, name), 'latin1');
      const first = /^;\s*[^:\r\n]*:\s*([^\r\n]*)/.exec(source);
      return { name: name.slice(0, -4), title: first ? first[1].trim() : '', source };
    });
  return '// The shipped examples (examples/*.src), for the page\'s menu.\n' +
    'const ZARVO_EXAMPLES = ' + JSON.stringify(examples, null, 1) + ';\n';
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  fs.mkdirSync(options.out, { recursive: true });
  const note = path.join(options.out, NOTE);
  let esbuild;
  try {
    esbuild = require(path.join(path.resolve(options['node-modules']), 'esbuild'));
  } catch (error) {
    if (!fs.existsSync(note)) writeFile(note, `the bundler is not installed (${error.message})\n`);
    fs.rmSync(path.join(options.out, 'index.html'), { force: true });
    console.log(`The browser page is left out: ${fs.readFileSync(note, 'utf8').split('\n')[0]}`);
    return;
  }
  fs.rmSync(note, { force: true });
  writeFile(path.join(options.out, 'zarvo-worker.js'), workerBundle(options, esbuild));
  writeFile(path.join(options.out, 'examples.js'), examplesScript(options.examples));
  writeFile(path.join(options.out, 'app.js'), bundle(options, esbuild, 'app.js', true));
  for (const name of ['style.css', 'index.html']) {
    writeFile(path.join(options.out, name), fs.readFileSync(path.join(options.page, name)));
  }
}

main();
