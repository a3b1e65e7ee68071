// The ZARVO playground's page logic: the editor with its line numbers, the
// options, the runs in a worker as the user types, the errors, the outputs,
// their copy and download, and the page address that holds the routine.
/* global zarvoWorkerMain, ZARVO_EXAMPLES */
'use strict';

(function () {
  // A pause in typing this long starts a run.
  var TYPING_PAUSE_MS = 250;
  // A run still going after this long while a newer text waits is given up:
  // its worker is replaced, so that the newer text is assembled at once.
  var STALE_RUN_MS = 1000;
  // A run that has not answered after this long is stopped with its worker;
  // the run's own bounds normally end a runaway source well before.
  var RUN_TIME_LIMIT_MS = 20000;
  // The panes show at most this many characters of an output; the download
  // holds all of it.
  var VIEW_LIMIT = 1 << 20;
  // A source longer than this (as the address holds it) is not put into the
  // page address: browsers refuse addresses of a few megabytes.
  var ADDRESS_LIMIT = 1 << 20;
  // A text area takes seconds to lay out a hundred thousand lines, and
  // blocks the page meanwhile: a larger source is assembled as it is but
  // held outside the editor unless the user asks to see it.
  var EDITOR_LINE_LIMIT = 50000;
  var EDITOR_CHARACTER_LIMIT = 2 << 20;
  // A page address whose source unpacks to more than this is refused, so
  // that a crafted link cannot exhaust the tab's memory.
  var UNPACKED_LIMIT = 64 << 20;
  var DEFAULT_NAME = 'routine';
  var DEFAULT_EXAMPLE = 'fill';

  var $ = function (id) { return document.getElementById(id); };
  var source = $('source');
  var editor = $('editor');
  var held = $('held');
  var heldText = $('held-text');
  var gutter = $('gutter');
  var gutterLines = $('gutter-lines');
  var exampleMenu = $('example');
  var pascalChoice = $('language-pascal');
  var modulaChoice = $('language-modula2');
  var commentsChoice = $('comments');
  var warningsChoice = $('warnings');
  var statusLine = $('status');
  var errorList = $('errors');
  var noErrors = $('no-errors');
  var errorCount = $('error-count');
  var runFailure = $('run-failure');
  var outputs = {
    inl: { view: $('inl'), name: $('inl-name'), copy: $('copy-inl'), download: $('download-inl'), extension: '.INL' },
    prn: { view: $('prn'), name: $('prn-name'), copy: $('copy-prn'), download: $('download-prn'), extension: '.PRN' }
  };

  var encoder = new TextEncoder();
  var decoder = new TextDecoder('utf-8');

  var routineName = DEFAULT_NAME;
  var lineHeight = 18;
  var lineCount = 1;
  var errorLines = new Set();
  var errorTargets = [];
  var latest = null;  // the outputs of the last complete run, as bytes
  var escapeBeforeTab = false;
  var heldSource = null;  // a source too large for the editor, or null

  // ---------------------------------------------------------------- worker

  var workerUrl = null;
  var worker = null;
  var running = null;   // {id, started, timer}
  var waiting = null;   // the newest request not yet sent
  var staleTimer = null;
  var nextId = 1;

  function workerScriptUrl() {
    // From the text of a loaded script: a page opened from file:// may not
    // start a worker from a file.
    if (workerUrl === null) {
      var text = '(' + zarvoWorkerMain.toString() + ')(self);\n';
      workerUrl = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    }
    return workerUrl;
  }

  function startWorker() {
    worker = new Worker(workerScriptUrl());
    worker.onmessage = onWorkerMessage;
    worker.onerror = function (event) {
      event.preventDefault();
      finishRun();
      showFailure('The assembler stopped unexpectedly' + (event.message ? ' (' + event.message + ')' : '') +
                  '; it has been started again.');
      restartWorker();
    };
  }

  function restartWorker() {
    if (worker) worker.terminate();
    startWorker();
  }

  function finishRun() {
    if (running) clearTimeout(running.timer);
    running = null;
  }

  function send(request) {
    running = { id: request.id, started: Date.now(), timer: setTimeout(onRunTimeLimit, RUN_TIME_LIMIT_MS) };
    worker.postMessage(request);
  }

  function onRunTimeLimit() {
    finishRun();
    restartWorker();
    showFailure('The assembly ran for more than ' + RUN_TIME_LIMIT_MS / 1000 +
                ' seconds and was stopped. Edit the source to try again.');
    sendWaiting();
  }

  function sendWaiting() {
    if (waiting && !running) {
      var request = waiting;
      waiting = null;
      send(request);
    }
  }

  function requestRun() {
    waiting = {
      id: nextId++,
      source: encoder.encode(sourceText()),
      options: {
        pascal: pascalChoice.checked, sourceAsComment: commentsChoice.checked, warnings: warningsChoice.checked
      }
    };
    setStatus('Assembling...', false);
    giveUpStaleRun();
  }

  // The newest text waits for the run in progress only while that run is
  // young; then the run's worker is replaced.
  function giveUpStaleRun() {
    if (running && waiting) {
      var age = Date.now() - running.started;
      if (age >= STALE_RUN_MS) {
        finishRun();
        restartWorker();
      } else {
        clearTimeout(staleTimer);
        staleTimer = setTimeout(giveUpStaleRun, STALE_RUN_MS - age);
      }
    }
    sendWaiting();
  }

  function onWorkerMessage(event) {
    var message = event.data;
    if (message.ready) {
      $('version').textContent = message.version;
      return;
    }
    if (!running || message.id !== running.id) return;  // from a run given up
    finishRun();
    if (message.failure) {
      restartWorker();
      showFailure('The assembler stopped unexpectedly (' + message.failure + '); it has been started again.');
    } else if (!waiting) {
      showResult(message);
    }
    sendWaiting();
  }

  // ---------------------------------------------------------------- results

  function setStatus(text, bad) {
    statusLine.textContent = text;
    statusLine.classList.toggle('has-errors', !!bad);
  }

  function showFailure(text) {
    runFailure.textContent = text;
    runFailure.hidden = false;
    setStatus(text, true);
    showOutputs(null);
  }

  function viewText(bytes) {
    var text = decoder.decode(bytes.length > VIEW_LIMIT * 4 ? bytes.subarray(0, VIEW_LIMIT * 4) : bytes);
    text = text.replace(/\r\n/g, '\n');
    if (text.length > VIEW_LIMIT || bytes.length > VIEW_LIMIT * 4) {
      text = text.slice(0, VIEW_LIMIT) + '\n... (the view ends here: download the file for all of it)\n';
    }
    return text;
  }

  function showOutputs(result) {
    latest = result ? { inl: result.inl, prn: result.prn } : null;
    ['inl', 'prn'].forEach(function (kind) {
      var output = outputs[kind];
      output.view.textContent = result ? viewText(result[kind]) : '';
      output.copy.disabled = !result;
      output.download.disabled = !result;
      output.name.textContent = routineName + output.extension;
    });
  }

  function diagnosticText(diagnostic) {
    return diagnostic.message + (diagnostic.text ? ': ' + diagnostic.text : '');
  }

  function showResult(result) {
    errorList.textContent = '';
    errorTargets = [];
    errorLines = new Set();
    result.diagnostics.forEach(function (diagnostic) {
      var item = document.createElement('li');
      var button = document.createElement('button');
      button.type = 'button';
      if (diagnostic.severity !== 'error') button.className = diagnostic.severity;
      var prefix = diagnostic.severity === 'warning' ? 'warning: ' : '';
      if (diagnostic.line > 0) {
        var where = document.createElement('span');
        where.className = 'line';
        where.textContent = 'Line ' + diagnostic.line;
        button.appendChild(where);
        prefix = ': ' + prefix;
      }
      var notes = diagnostic.notes.map(function (note) {
        return '\n  ' + (note.line > 0 ? 'line ' + note.line + ': ' : '') + note.text;
      }).join('');
      button.appendChild(document.createTextNode(prefix + diagnosticText(diagnostic) + notes));
      button.dataset.line = String(diagnostic.line);
      button.addEventListener('click', function () { goToLine(diagnostic.line); });
      item.appendChild(button);
      errorList.appendChild(item);
      if (diagnostic.line > 0) {
        errorTargets.push(diagnostic.line);
        if (diagnostic.severity === 'error') errorLines.add(diagnostic.line);
      }
    });
    errorTargets = Array.from(new Set(errorTargets)).sort(function (a, b) { return a - b; });
    if (result.diagnostics.length === 0 && result.errorCount > 0) {
      // Without line information the console's error lines still say what
      // is wrong.
      result.console.split('\n').filter(function (line) {
        return line !== '' && !/^PASS [12]$/.test(line);
      }).forEach(function (line) {
        var item = document.createElement('li');
        var button = document.createElement('button');
        button.type = 'button';
        button.textContent = line;
        item.appendChild(button);
        errorList.appendChild(item);
      });
    }
    noErrors.hidden = errorList.childElementCount > 0;
    errorCount.textContent = result.runtimeError ? '' : '(' + result.errorCount + ')';
    renderGutter();

    if (result.runtimeError) {
      showFailure('Runtime error ' + result.runtimeError + ': ' + result.runtimeReason +
                  ' (the run ended early and wrote no outputs).');
      return;
    }
    runFailure.hidden = true;
    showOutputs(result);
    setStatus(result.errorCount === 1 ? '1 Error.' : result.errorCount + ' Errors.', result.errorCount > 0);
  }

  // ---------------------------------------------------------------- editor

  function countLines(text) {
    var count = 1;
    for (var at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) count++;
    return count;
  }

  function currentLine() {
    var before = source.value.slice(0, source.selectionStart);
    return countLines(before);
  }

  // Only the numbers in sight are drawn, so a source of a million lines
  // costs no more than a short one.
  function renderGutter() {
    var first = Math.max(0, Math.floor(source.scrollTop / lineHeight) - 2);
    var shown = Math.ceil(source.clientHeight / lineHeight) + 5;
    var last = Math.min(lineCount, first + shown);
    var current = document.activeElement === source ? currentLine() : 0;
    var fragment = document.createDocumentFragment();
    for (var line = first + 1; line <= last; line++) {
      var number = document.createElement('div');
      number.textContent = String(line);
      if (errorLines.has(line)) number.className = 'error';
      else if (line === current) number.className = 'current';
      fragment.appendChild(number);
    }
    gutterLines.textContent = '';
    gutterLines.appendChild(fragment);
    gutterLines.style.transform = 'translateY(' + (first * lineHeight - source.scrollTop) + 'px)';
  }

  function goToLine(line) {
    if (!(line > 0) || heldSource !== null) return;
    var text = source.value;
    var at = 0;
    for (var k = 1; k < line; k++) {
      var next = text.indexOf('\n', at);
      if (next === -1) break;
      at = next + 1;
    }
    source.focus();
    source.setSelectionRange(at, at);
    var top = (line - 1) * lineHeight;
    if (top < source.scrollTop || top + lineHeight > source.scrollTop + source.clientHeight) {
      source.scrollTop = Math.max(0, top - Math.floor(source.clientHeight / 3));
    }
    renderGutter();
  }

  function stepError(forward) {
    if (errorTargets.length === 0) return;
    var line = currentLine();
    var target = forward
      ? errorTargets.find(function (l) { return l > line; }) || errorTargets[0]
      : errorTargets.slice().reverse().find(function (l) { return l < line; }) || errorTargets[errorTargets.length - 1];
    goToLine(target);
  }

  function insertTab() {
    var start = source.selectionStart;
    var end = source.selectionEnd;
    // Through the editing commands, so that undo keeps working.
    if (!document.execCommand || !document.execCommand('insertText', false, '\t')) {
      source.value = source.value.slice(0, start) + '\t' + source.value.slice(end);
      source.setSelectionRange(start + 1, start + 1);
      onSourceChanged();
    }
  }

  // ---------------------------------------------------------------- outputs

  function downloadOutput(kind) {
    if (!latest) return;
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([latest[kind]], { type: 'application/octet-stream' }));
    link.download = routineName + outputs[kind].extension;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  }

  function copyOutput(kind) {
    if (!latest) return;
    var text = decoder.decode(latest[kind]).replace(/\r\n/g, '\n');
    var done = function () { setStatus('Copied ' + routineName + outputs[kind].extension + '.', false); };
    var fallback = function () {
      var range = document.createRange();
      range.selectNodeContents(outputs[kind].view);
      var selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      if (document.execCommand('copy')) done();
      else setStatus('Copying was refused: the text is selected, copy it with the keyboard.', true);
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(done, fallback);
    } else {
      fallback();
    }
  }

  // ---------------------------------------------------------------- address

  function toBase64Url(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    var binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function transform(bytes, Stream) {
    var reader = new Blob([bytes]).stream().pipeThrough(new Stream('deflate-raw')).getReader();
    var chunks = [];
    var total = 0;
    function read() {
      return reader.read().then(function (step) {
        if (step.done) {
          var whole = new Uint8Array(total);
          var at = 0;
          chunks.forEach(function (chunk) { whole.set(chunk, at); at += chunk.length; });
          return whole;
        }
        total += step.value.length;
        if (total > UNPACKED_LIMIT) {
          reader.cancel();
          throw new Error('too large');
        }
        chunks.push(step.value);
        return read();
      });
    }
    return read();
  }

  var canCompress = typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';

  // "z" marks deflated UTF-8, "t" plain UTF-8, both in base64url.
  function encodeSource(text) {
    var bytes = encoder.encode(text);
    if (!canCompress) return Promise.resolve('t' + toBase64Url(bytes));
    return transform(bytes, CompressionStream).then(function (packed) { return 'z' + toBase64Url(packed); });
  }

  function decodeSource(value) {
    var bytes = fromBase64Url(value.slice(1));
    if (value[0] === 't') return Promise.resolve(decoder.decode(bytes));
    if (value[0] === 'z' && canCompress) {
      return transform(bytes, DecompressionStream).then(function (plain) { return decoder.decode(plain); });
    }
    return Promise.reject(new Error('unknown form'));
  }

  var addressSerial = 0;
  function updateAddress() {
    var serial = ++addressSerial;
    encodeSource(sourceText()).then(function (encoded) {
      if (serial !== addressSerial) return;
      var fields = new URLSearchParams();
      fields.set('lang', pascalChoice.checked ? 'pascal' : 'modula2');
      if (commentsChoice.checked) fields.set('comments', '1');
      if (warningsChoice.checked) fields.set('warnings', '1');
      fields.set('name', routineName);
      if (encoded.length <= ADDRESS_LIMIT) fields.set('src', encoded);
      var hash = '#' + fields.toString();
      if (location.hash !== hash) history.replaceState(null, '', hash);
    });
  }

  // Reads the routine from the page address; false when it holds none.
  function loadFromAddress() {
    var fields = new URLSearchParams(location.hash.slice(1));
    if (!fields.has('src') && !fields.has('lang')) return Promise.resolve(false);
    var pascal = fields.get('lang') === 'pascal';
    pascalChoice.checked = pascal;
    modulaChoice.checked = !pascal;
    commentsChoice.checked = fields.get('comments') === '1';
    warningsChoice.checked = fields.get('warnings') === '1';
    routineName = safeName(fields.get('name') || DEFAULT_NAME);
    if (!fields.has('src')) return Promise.resolve(true);
    return decodeSource(fields.get('src')).then(function (text) {
      setSource(text);
      return true;
    }, function () {
      setStatus('The page address holds no readable source.', true);
      return true;
    });
  }

  function safeName(name) {
    var cleaned = String(name).replace(/[^A-Za-z0-9_.-]/g, '').slice(0, 64);
    return cleaned || DEFAULT_NAME;
  }

  // ---------------------------------------------------------------- wiring

  function sourceText() {
    return heldSource !== null ? heldSource : source.value;
  }

  function tooLargeForEditor(text) {
    return text.length > EDITOR_CHARACTER_LIMIT || countLines(text) > EDITOR_LINE_LIMIT;
  }

  // Puts the text into the editor, or holds it outside when it is too large
  // (unless the user asked to see it).
  function setSource(text, inEditorAnyway) {
    var hold = !inEditorAnyway && tooLargeForEditor(text);
    heldSource = hold ? text : null;
    held.hidden = !hold;
    editor.hidden = hold;
    if (hold) {
      source.value = '';
      heldText.textContent = 'This source has ' + countLines(text).toLocaleString('en') + ' lines (' +
        (encoder.encode(text).length / 1048576).toFixed(1) + ' MB): too many to show in the editor ' +
        'without blocking the page. It is assembled as it is.';
      lineCount = 1;
    } else {
      source.value = text;
      source.scrollTop = 0;
      lineCount = countLines(text);
    }
    errorLines = new Set();
    renderGutter();
  }

  var typingTimer = null;
  function onSourceChanged() {
    lineCount = countLines(source.value);
    renderGutter();
    clearTimeout(typingTimer);
    typingTimer = setTimeout(function () {
      requestRun();
      updateAddress();
    }, TYPING_PAUSE_MS);
  }

  function onOptionsChanged() {
    clearTimeout(typingTimer);
    requestRun();
    updateAddress();
  }

  function selectExampleInMenu() {
    var match = ZARVO_EXAMPLES.find(function (example) {
      return example.name === routineName && example.source.replace(/\r\n/g, '\n') === sourceText();
    });
    exampleMenu.value = match ? match.name : '';
  }

  function loadExample(name) {
    var example = ZARVO_EXAMPLES.find(function (candidate) { return candidate.name === name; });
    if (!example) return;
    routineName = example.name;
    setSource(example.source);
    exampleMenu.value = name;
    onOptionsChanged();
  }

  function measureLineHeight() {
    var height = parseFloat(getComputedStyle(source).lineHeight);
    if (height > 0) lineHeight = height;
  }

  function init() {
    ZARVO_EXAMPLES.forEach(function (example) {
      var option = document.createElement('option');
      option.value = example.name;
      option.textContent = example.name + '.src' + (example.title ? ': ' + example.title : '');
      exampleMenu.appendChild(option);
    });
    measureLineHeight();

    source.addEventListener('input', function () {
      exampleMenu.value = '';
      onSourceChanged();
    });
    source.addEventListener('paste', function (event) {
      var pasted = event.clipboardData && event.clipboardData.getData('text/plain');
      if (!pasted) return;
      var text = source.value.slice(0, source.selectionStart) + pasted.replace(/\r\n?/g, '\n') +
        source.value.slice(source.selectionEnd);
      if (!tooLargeForEditor(text)) return;
      event.preventDefault();
      exampleMenu.value = '';
      setSource(text);
      onOptionsChanged();
    });
    $('held-show').addEventListener('click', function () {
      setSource(sourceText(), true);
      source.focus();
    });
    $('held-clear').addEventListener('click', function () {
      setSource('');
      onOptionsChanged();
      source.focus();
    });
    source.addEventListener('scroll', renderGutter);
    source.addEventListener('click', renderGutter);
    source.addEventListener('keyup', renderGutter);
    source.addEventListener('focus', renderGutter);
    source.addEventListener('blur', renderGutter);
    source.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') {
        escapeBeforeTab = true;
        return;
      }
      if (event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey &&
          !escapeBeforeTab) {
        event.preventDefault();
        insertTab();
      }
      escapeBeforeTab = false;
    });
    document.addEventListener('keydown', function (event) {
      if (event.key === 'F8') {
        event.preventDefault();
        stepError(!event.shiftKey);
      }
    });
    window.addEventListener('resize', renderGutter);
    gutter.addEventListener('wheel', function (event) { source.scrollTop += event.deltaY; }, { passive: true });

    pascalChoice.addEventListener('change', onOptionsChanged);
    modulaChoice.addEventListener('change', onOptionsChanged);
    commentsChoice.addEventListener('change', onOptionsChanged);
    warningsChoice.addEventListener('change', onOptionsChanged);
    exampleMenu.addEventListener('change', function () {
      if (exampleMenu.value) loadExample(exampleMenu.value);
    });
    ['inl', 'prn'].forEach(function (kind) {
      outputs[kind].copy.addEventListener('click', function () { copyOutput(kind); });
      outputs[kind].download.addEventListener('click', function () { downloadOutput(kind); });
    });
    window.addEventListener('hashchange', function () {
      loadFromAddress().then(function (found) {
        if (found) {
          selectExampleInMenu();
          onOptionsChanged();
        }
      });
    });

    showOutputs(null);
    startWorker();
    loadFromAddress().then(function (found) {
      if (found) {
        selectExampleInMenu();
        onOptionsChanged();
      } else {
        loadExample(DEFAULT_EXAMPLE);
      }
    });
  }

  init();
})();
