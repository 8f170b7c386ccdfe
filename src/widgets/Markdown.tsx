import MarkdownToJsx, { RuleType, type MarkdownToJSX } from 'markdown-to-jsx';
import { createElement } from 'react';

/** The only elements release notes may use; anything else is dropped with its content. */
export const MARKDOWN_ELEMENTS = ['p', 'ul', 'li', 'ol', 'strong', 'b', 'a', 'i'];

const ALLOWED = new Set(MARKDOWN_ELEMENTS);

// The schemes a link may keep; text before the first colon is a scheme only when no `/`, `?`
// or `#` comes before it, so relative addresses stay as they are.
const SAFE_SCHEME = /^(?:https?|ircs?|mailto|xmpp)$/i;
const SCHEME = /^([^:/?#]*):/;

function keepSafeAddress(value: string): string {
  const scheme = SCHEME.exec(value)?.[1];
  return scheme === undefined || SAFE_SCHEME.test(scheme) ? value : '';
}

const DROPPED: ReadonlySet<RuleType> = new Set([
  RuleType.htmlBlock,
  RuleType.htmlSelfClosing,
  RuleType.htmlComment,
  RuleType.footnoteReference,
]);

const options: MarkdownToJSX.Options = {
  // Bare addresses stay text, as in CommonMark; `<https://…>` still makes a link.
  disableAutoLink: true,
  disableFrontmatter: true,
  // Even one line is a paragraph.
  forceBlock: true,
  wrapper: null,
  overrides: { a: { props: { target: '_blank', rel: 'noreferrer' } } },
  sanitizer: keepSafeAddress,
  renderRule: (next, node) => {
    // Raw HTML goes with whatever it encloses; so do footnote marks, whose notes are dropped.
    if (DROPPED.has(node.type)) {
      return null;
    }
    // A hard break goes, but not its line ending: the words either side stay apart.
    return node.type === RuleType.breakLine ? '\n' : next();
  },
  // An element outside the set goes with its children.
  createElement: (type, props, ...children) =>
    typeof type === 'string' && !ALLOWED.has(type) ? null : createElement(type, props, ...children),
};

/**
 * Markdown for text from the update server. Raw HTML is dropped, and a link whose scheme is
 * not http, https, irc, ircs, mailto or xmpp loses its address.
 */
export function Markdown({ children }: { children: string }) {
  return <MarkdownToJsx options={options}>{children}</MarkdownToJsx>;
}
