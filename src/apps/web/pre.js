// Runs before the program starts: the assets and fonts are in the page's data package, mounted
// at /assets, and the data folder lives in the page's file system.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  ENV.HALVEX_ASSETS = "/assets";
  ENV.HALVEX_DATA_DIR = "/halvex";
});
