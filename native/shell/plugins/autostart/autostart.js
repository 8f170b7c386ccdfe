// The start-at-logon page API: window.__SHELL__.plugins.autostart.enable(), disable() and
// isEnabled(), on the desktop's autostart entry of the application.
(function () {
  'use strict';
  const shell = window.__SHELL__;
  if (!shell || shell.plugins.autostart) return;

  function run(command) {
    return shell.invoke('plugin:autostart|' + command, {});
  }

  shell.plugins.autostart = Object.freeze({
    enable: function () {
      return run('enable').then(function () {});
    },
    disable: function () {
      return run('disable').then(function () {});
    },
    isEnabled: function () {
      return run('is_enabled');
    },
  });
})();
