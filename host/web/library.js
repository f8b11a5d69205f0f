// The page's side of host/web/page_calls.h: each call goes to the hooks
// the page's module (web/main.js) sets on the Module before a run.
mergeInto(LibraryManager.library, {
// The slice end and the wait hand back a promise: asyncify puts the stack
// aside until it settles; in the other build the page has wrapped them so
// that the browser suspends the run meanwhile (web/main.js).
#if ASYNCIFY
  gx_page_slice_end: function (fast) {
    return Asyncify.handleAsync(function () { return Module['sliceEnd'](fast !== 0); });
  },
  gx_page_wait: function (ms) {
    return Asyncify.handleAsync(function () { return Module['netWait'](ms); });
  },
#else
  gx_page_slice_end: function (fast) { return Module['sliceEnd'](fast !== 0); },
  gx_page_wait: function (ms) { return Module['netWait'](ms); },
#endif
  gx_page_samples: function (samples, count) {
    Module['samples'](HEAP16.subarray(samples >> 1, (samples >> 1) + count));
  },
  gx_page_next_key: function () { return Module['nextKey'](); },
  gx_page_now: function () { return performance.now(); },
  gx_page_wake: function () { Module['netWake'](); },
});
