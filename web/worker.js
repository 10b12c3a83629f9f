// One conversion run. The page makes a worker of this script (with the
// module and its bytes in front of it) for every run and ends it when the
// run ends, so every run starts from a fresh module, as a process does.
self.onmessage = (event) => {
  createCtyconv({
    wasmBinary: moduleBytes,
    countryFile: event.data.countryFile,
    report: (message, transfer) => self.postMessage(message, transfer || []),
  });
};
