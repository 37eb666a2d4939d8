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
// Replays. `--replay URL` (index.html?arg=--replay&arg=URL) names a file on the web: it is
// fetched before main() starts, kept in the memory file system under /replays, and the game
// reads it from there like any replay file. `--record FILE` writes into the memory file
// system; when the recording is finished the game hands the file over (Module.throngOffer): it
// is offered as a download and kept as Module.throngFiles[name].
Module.throngFiles = {};
Module.preRun.push(function () {
  var args = Module.arguments || [];
  var at = args.indexOf("--replay");
  if (at < 0 || at + 1 >= args.length) return;
  var url = args[at + 1];
  var name = (url.split(/[?#]/)[0].split("/").pop() || "replay").replace(/[^A-Za-z0-9._-]/g, "_");
  var path = "/replays/" + name;
  args[at + 1] = path;
  FS.mkdirTree("/replays");
  addRunDependency("throng-replay");
  fetch(url).then(function (r) {
    if (!r.ok) throw new Error("HTTP " + r.status);
    return r.arrayBuffer();
  }).then(function (bytes) {
    FS.writeFile(path, new Uint8Array(bytes));
  }).catch(function (e) {
    Module.printErr("throng: " + url + ": the replay could not be fetched (" + (e && e.message || e) + ")");
  }).finally(function () {
    removeRunDependency("throng-replay");
  });
});
Module.throngOffer = function (path) {
  var bytes = FS.readFile(path);
  var name = path.split("/").pop();
  Module.throngFiles[name] = bytes;
  var link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
};
// A run that ends without a frame loop (a replay file that cannot be read, a failed start):
// main() has returned. The first "throng:" error line is the reason (Module.throngEnded).
// A run that ends well without one (--headless) leaves its last output line as the message.
(function () {
  var firstError = "", lastOut = "";
  var printErr = Module.printErr;
  Module.printErr = function (text) {
    if (!firstError && /^throng: (?!warning)/.test(text)) firstError = text.replace(/^throng: /, "");
    printErr(text);
  };
  var print = Module.print || function (text) { console.log(text); };
  Module.print = function (text) {
    if (text) lastOut = text;
    print(text);
  };
  Module.postRun = [].concat(Module.postRun || []);
  Module.postRun.push(function () {
    if (Module.throngLooping) return;
    var code = typeof EXITSTATUS === "number" ? EXITSTATUS : 0;
    var message = code === 0 ? lastOut : firstError || lastOut;
    Module.throngExit = { code: code, message: message };
    if (Module.throngEnded) Module.throngEnded(code, message);
  });
})();
