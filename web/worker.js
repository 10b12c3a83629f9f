// One conversion run. The page makes a worker of this script (with the
// module's code in front of it) for every run and ends it when the run
// ends, so every run starts from a fresh instance, as a process does. The
// page compiles the module once and hands it to each run.
self.onmessage = ({ data }) => {
  const report = (message, transfer) => self.postMessage(message, transfer || []);
  createCtyconv({
    instantiateWasm: (imports, receiveInstance) => {
      WebAssembly.instantiate(data.module, imports).then(
        (instance) => receiveInstance(instance, data.module),
        (error) => report({ kind: 'failed', text: String(error.message || error) }),
      );
      return {};
    },
    // The page's one option, as the program takes it on its command line.
    arguments: data.fold ? ['--fold'] : [],
    countryFile: data.countryFile,
    report,
  });
};
