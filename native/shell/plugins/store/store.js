// The settings-store page API: window.__SHELL__.plugins.store.load(name) answers a handle whose
// get, set and save act on the native side's store of that name, shared with every window.
(function () {
  'use strict';
  const shell = window.__SHELL__;
  if (!shell || shell.plugins.store) return;

  function run(command, args) {
    return shell.invoke('plugin:store|' + command, args);
  }

  function handle(path) {
    return Object.freeze({
      path: path,
      // The stored value, or undefined when the key is absent (a stored null stays null).
      get: function (key) {
        return run('get', { path: path, key: key }).then(function (answer) {
          return answer[0] ? answer[1] : undefined;
        });
      },
      // In memory only, for every window at once; save() writes the file.
      set: function (key, value) {
        return run('set', { path: path, key: key, value: value }).then(function () {});
      },
      save: function () {
        return run('save', { path: path }).then(function () {});
      },
    });
  }

  shell.plugins.store = Object.freeze({
    load: function (path) {
      return run('load', { path: path }).then(function () {
        return handle(path);
      });
    },
  });
})();
