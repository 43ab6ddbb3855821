// Runs before the program starts: the assets and fonts are in the page's data package, mounted
// at /assets, and the data folder lives in the page's file system.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  ENV.HALVEX_ASSETS = "/assets";
  ENV.HALVEX_DATA_DIR = "/halvex";
});

// What a page check reads (tools/web/page-check.mjs): when the first frame was done, in ms since
// navigation, and the cost of each frame (the first 1200).
Module["halvexStats"] = { firstFrameMs: 0, frames: 0, costs: [] };
var halvexFrameStart = 0;
Module["preMainLoop"] = function () {
  halvexFrameStart = performance.now();
};
Module["postMainLoop"] = function () {
  var stats = Module["halvexStats"];
  var now = performance.now();
  if (stats.frames === 0) {
    stats.firstFrameMs = now;
  }
  stats.frames++;
  if (stats.costs.length < 1200) {
    stats.costs.push(now - halvexFrameStart);
  }
};
