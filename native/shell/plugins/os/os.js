// The os page API: window.__SHELL__.plugins.os.family and .locale, what plugin:os|family and
// plugin:os|locale answer, there before the page's own scripts run so that a page can render
// in the user's language from its first paint. Called with those facts.
(function (facts) {
  'use strict';
  const shell = window.__SHELL__;
  if (!shell || shell.plugins.os) return;

  shell.plugins.os = Object.freeze({
    family: String(facts.family),
    locale: typeof facts.locale === 'string' ? facts.locale : null,
  });
})
