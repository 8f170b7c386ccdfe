// The shell page API: window.__SHELL__.plugins.shell.open(address) opens an address with the
// desktop's default handler. A click on a link that would open a new window (target
// "_blank") to a web, mail or phone address goes there too: pages open no windows of their own.
(function () {
  'use strict';
  const shell = window.__SHELL__;
  if (!shell || shell.plugins.shell) return;

  function open(path) {
    return shell.invoke('plugin:shell|open', { path: String(path) }).then(function () {});
  }

  const opened = /^(https?:\/\/|mailto:|tel:)/i;

  // Bubbling, so that a page that handles the click itself (preventDefault) keeps it.
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0) return;
    const target = event.target;
    const link = target && typeof target.closest === 'function' ? target.closest('a[href]') : null;
    if (!link || String(link.target).toLowerCase() !== '_blank') return;
    const href = link.href;
    if (!opened.test(href)) return;
    event.preventDefault();
    open(href).catch(function (error) {
      console.error('opening ' + href + ' failed', error);
    });
  });

  shell.plugins.shell = Object.freeze({ open: open });
})();
