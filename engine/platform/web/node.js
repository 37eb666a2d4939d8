// Before the node build's own code (emcc --pre-js): the WebAssembly file is read from disk.
// Node 20 has a fetch() of its own, which the loader would otherwise try on a file path.
Module.wasmBinary = require("fs").readFileSync(require("path").join(__dirname, "throng-node.wasm"));
