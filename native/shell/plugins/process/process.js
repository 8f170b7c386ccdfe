// The process page API: window.__SHELL__.plugins.process.exit(code) asks the application to
// end; relaunch() starts it again and ends this copy.
(function () {
  'use strict';
  const shell = window.__SHELL__;
  if (!shell || shell.plugins.process) return;

  shell.plugins.process = Object.freeze({
    exit: function (code) {
      return shell.invoke('plugin:process|exit', { code: code === undefined ? 0 : code }).then(function () {});
    },
    relaunch: function () {
      return shell.invoke('plugin:process|restart', {}).then(function () {});
    },
  });
})();
