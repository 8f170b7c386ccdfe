// The deep-link page API: window.__SHELL__.plugins.deepLink.getCurrent() gives the links the
// program was started with (null: none).
(function () {
  'use strict';
  const shell = window.__SHELL__;
  if (!shell || shell.plugins.deepLink) return;

  shell.plugins.deepLink = Object.freeze({
    getCurrent: function () {
      return shell.invoke('plugin:deep-link|get_current', {});
    },
  });
})();
