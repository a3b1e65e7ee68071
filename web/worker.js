// The page's worker: loads the assembler module once and answers each
// request with a whole run, so that a long run never blocks typing. The page
// builds this worker from the text of one function (see build_page.js), which
// receives the scope it answers through.
/* global createZarvoModule, ZarvoAssembler, scope */
'use strict';

(function () {
  var modulePromise = createZarvoModule();
  var failed = null;
  modulePromise.then(function (module) {
    scope.postMessage({ ready: true, version: ZarvoAssembler.version(module) });
  }, function (error) { failed = error; });

  scope.onmessage = function (event) {
    var request = event.data;
    modulePromise.then(function (module) {
      var result;
      try {
        result = ZarvoAssembler.assemble(module, request.source, request.options);
      } catch (error) {
        // The module aborted: it cannot run again, so the page starts a new
        // worker.
        scope.postMessage({ id: request.id, failure: String(error && error.message || error) });
        return;
      }
      result.id = request.id;
      scope.postMessage(result, [result.inl.buffer, result.prn.buffer]);
    }, function () {
      scope.postMessage({ id: request.id, failure: 'the assembler module did not load: ' + String(failed) });
    });
  };
})();
