// The page's side of the assembler worker: starts it from the text of a
// loaded script (a page opened from file:// may not start a worker from a
// file), sends the newest text and hands back only the result of the newest
// request. A run that takes too long while a newer text waits is given up
// with its worker.

// A run still going after this long while a newer text waits is given up:
// its worker is replaced, so that the newer text is assembled at once.
const STALE_RUN_MS = 1000;
// A run that has not answered after this long is stopped with its worker;
// the run's own bounds normally end a runaway source well before.
export const RUN_TIME_LIMIT_MS = 20000;

export class AssemblerClient {
  // workerMain: the function whose text is the worker's code. The handlers:
  // onReady(version), onResult(result), onFailure(text), onBusy(busy).
  constructor(workerMain, handlers) {
    this.handlers = handlers;
    const text = '(' + workerMain.toString() + ')(self);\n';
    this.url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    this.worker = null;
    this.running = null;  // {id, started, timer}
    this.waiting = null;  // the newest request not yet sent
    this.staleTimer = null;
    this.nextId = 1;
    this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    this.worker.onmessage = (event) => this.onMessage(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.finishRun();
      this.restart();
      this.handlers.onFailure('The assembler stopped unexpectedly' + (event.message ? ` (${event.message})` : '') +
        '; it has been started again.');
      this.sendWaiting();
    };
  }

  restart() {
    if (this.worker) this.worker.terminate();
    this.start();
  }

  finishRun() {
    if (this.running) clearTimeout(this.running.timer);
    this.running = null;
  }

  // Runs the source (text or bytes) in a mode ("assemble", "disasm") with
  // the options; only the newest request is answered.
  request(mode, source, options) {
    this.waiting = { id: this.nextId++, mode, source, options };
    this.handlers.onBusy(true);
    this.giveUpStaleRun();
  }

  send(request) {
    this.running = {
      id: request.id, started: Date.now(), timer: setTimeout(() => this.onRunTimeLimit(), RUN_TIME_LIMIT_MS),
    };
    this.worker.postMessage(request);
  }

  sendWaiting() {
    if (this.waiting && !this.running) {
      const request = this.waiting;
      this.waiting = null;
      this.send(request);
    }
  }

  onRunTimeLimit() {
    this.finishRun();
    this.restart();
    this.handlers.onFailure(`The assembly ran for more than ${RUN_TIME_LIMIT_MS / 1000} seconds and was stopped. ` +
      'Edit the source to try again.');
    this.sendWaiting();
  }

  // The newest text waits for the run in progress only while that run is
  // young; then the run's worker is replaced.
  giveUpStaleRun() {
    if (this.running && this.waiting) {
      const age = Date.now() - this.running.started;
      if (age >= STALE_RUN_MS) {
        this.finishRun();
        this.restart();
      } else {
        clearTimeout(this.staleTimer);
        this.staleTimer = setTimeout(() => this.giveUpStaleRun(), STALE_RUN_MS - age);
      }
    }
    this.sendWaiting();
  }

  onMessage(message) {
    if (message.ready) {
      this.handlers.onReady(message.version);
      return;
    }
    if (!this.running || message.id !== this.running.id) return;  // from a run given up
    this.finishRun();
    if (message.failure) {
      this.restart();
      this.handlers.onFailure(`The assembler stopped unexpectedly (${message.failure}); it has been started again.`);
    } else if (!this.waiting) {
      this.handlers.onBusy(false);
      this.handlers.onResult(message);
    }
    this.sendWaiting();
  }
}
