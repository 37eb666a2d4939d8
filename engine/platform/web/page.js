// The page's side of the game, run before the game's own code (emcc --pre-js).
// - The saved-files folder (the home folder: settings, records, stores) lives in IndexedDB:
//   it is read before main() starts, and written back after a frame in which a file in it was
//   saved (Module.throngPersist, called by the game once per frame).
// - The game's log goes to the console: errors as errors, warnings as warnings.
Module.preRun = [].concat(Module.preRun || []);
Module.preRun.push(function () {
  if (typeof IDBFS === "undefined" || typeof indexedDB === "undefined") return;
  var dir = "/home/web_user";
  FS.mount(IDBFS, {}, dir);
  addRunDependency("throng-saves");
  FS.syncfs(true, function (err) {
    if (err) console.warn("Throng: the saved files could not be read (" + err + "); starting with none.");
    removeRunDependency("throng-saves");
  });
  var dirty = false, busy = false;
  function inside(path) { return typeof path === "string" && path.indexOf(dir + "/") === 0; }
  // Every save ends in a rename (atomic writes) or in closing a file opened for writing.
  var rename = FS.rename, close = FS.close, unlink = FS.unlink;
  FS.rename = function (from, to) {
    var r = rename.apply(FS, arguments);
    if (inside(to)) dirty = true;
    return r;
  };
  FS.close = function (stream) {
    var wrote = stream && (stream.flags & 3) !== 0 && inside(stream.path);
    var r = close.apply(FS, arguments);
    if (wrote) dirty = true;
    return r;
  };
  FS.unlink = function (path) {
    var r = unlink.apply(FS, arguments);
    if (inside(path)) dirty = true;
    return r;
  };
  Module.throngPersist = function () {
    if (!dirty || busy) return;  // one write at a time; a save meanwhile goes with the next
    dirty = false;
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn("Throng: the saved files could not be stored (" + err + ").");
    });
  };
});
Module.printErr = Module.printErr || function (text) {
  if (/^(error|throng):/.test(text)) console.error(text);
  else if (/^warning:/.test(text)) console.warn(text);
  else console.log(text);
};
