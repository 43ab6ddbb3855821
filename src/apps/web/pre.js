// Runs before the program starts: the assets and fonts are in the page's data package, mounted
// at /assets, and the data folder is kept in the browser's IndexedDB (IDBFS at /halvex): read in
// before main runs, and written back after each change, so a reload or a closed tab loses no
// setting (the settings store writes through at once; the page keeps that promise).
var halvexDataDir = "/halvex";
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  ENV.HALVEX_ASSETS = "/assets";
  ENV.HALVEX_DATA_DIR = halvexDataDir;
  FS.mkdir(halvexDataDir);
  FS.mount(IDBFS, {}, halvexDataDir);
  addRunDependency("halvex-data");
  FS.syncfs(true, function (error) {
    if (error) {
      console.error("the stored game data could not be read (" + error + "): starting without it");
    }
    halvexWatchChanges();
    removeRunDependency("halvex-data");
  });
});

// One write-back at a time; changes made meanwhile are written by one more.
var halvexSync = { scheduled: false, running: false, again: false };
function halvexWriteBack() {
  if (halvexSync.running) {
    halvexSync.again = true;
    return;
  }
  halvexSync.running = true;
  FS.syncfs(false, function (error) {
    if (error) {
      console.error("the game data could not be stored (" + error + ")");
    }
    halvexSync.running = false;
    if (halvexSync.again) {
      halvexSync.again = false;
      halvexWriteBack();
    }
  });
}
// Called for each change: the write-back starts once the code that made it has returned, so the
// writes of one frame (or one callback) go in one.
function halvexChanged() {
  if (!halvexSync.scheduled) {
    halvexSync.scheduled = true;
    setTimeout(function () {
      halvexSync.scheduled = false;
      halvexWriteBack();
    }, 0);
  }
}
function halvexInDataDir(path) {
  return typeof path === "string" && (path === halvexDataDir || path.startsWith(halvexDataDir + "/"));
}
// Every change to a file goes through these (ftruncate through truncate); each marks the data
// folder changed when it touches it.
function halvexWatchChanges() {
  var watch = function (name, touches) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(FS, arguments);
      if (touches.apply(null, arguments)) {
        halvexChanged();
      }
      return result;
    };
  };
  var byPath = function (path) {
    return halvexInDataDir(typeof path === "string" ? path : path && FS.getPath(path));
  };
  watch("write", function (stream) {
    return halvexInDataDir(stream.path);
  });
  watch("truncate", byPath);
  watch("mknod", byPath);
  watch("unlink", byPath);
  watch("rmdir", byPath);
  watch("rename", function (from, to) {
    return halvexInDataDir(from) || halvexInDataDir(to);
  });
}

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
