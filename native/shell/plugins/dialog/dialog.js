// The dialog page API: window.__SHELL__.plugins.dialog.message/save/open, and window.alert
// and window.confirm as native message dialogs. A native dialog cannot stop the page's
// script, so confirm() answers a Promise<boolean> and alert() returns at once.
(function () {
  'use strict';
  const shell = window.__SHELL__;
  if (!shell || shell.plugins.dialog) return;

  function run(command, args) {
    return shell.invoke('plugin:dialog|' + command, args);
  }

  // One dialog of a page at a time, in the order asked for, as a browser shows them.
  let queue = Promise.resolve();
  function inTurn(show) {
    const shown = queue.then(show);
    queue = shown.then(function () {}, function () {});
    return shown;
  }

  // alert() and alert(undefined) show nothing; anything else shows as the page would print it.
  function text(message) {
    return message === undefined ? '' : String(message);
  }

  function message(body, options) {
    const args = Object.assign({}, options || {}, { message: text(body) });
    return inTurn(function () {
      return run('message', args);
    });
  }

  shell.plugins.dialog = Object.freeze({
    message: message,
    save: function (options) {
      return run('save', options || {});
    },
    open: function (options) {
      return run('open', options || {});
    },
  });

  window.alert = function alert(body) {
    message(body).catch(function (error) {
      console.error('alert failed', error);
    });
  };

  window.confirm = function confirm(body) {
    return message(body, { buttons: 'OkCancel' }).then(
      function (ok) {
        return ok === true;
      },
      function (error) {
        console.error('confirm failed', error);
        return false;
      },
    );
  };
})();
