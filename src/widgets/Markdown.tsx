import ReactMarkdown, { type Components } from 'react-markdown';

/** The only elements release notes may use; anything else is dropped with its content. */
export const MARKDOWN_ELEMENTS = ['p', 'ul', 'li', 'ol', 'strong', 'b', 'a', 'i'];

const components: Components = {
  a: ({ node, ...props }) => <a {...props} target="_blank" rel="noreferrer" />,
};

/**
 * Markdown for text from the update server. Raw HTML is dropped, and a link whose scheme is
 * not http, https, irc, ircs, mailto or xmpp loses its address (the renderer's default).
 */
export function Markdown({ children }: { children: string }) {
  return (
    <ReactMarkdown allowedElements={MARKDOWN_ELEMENTS} skipHtml components={components}>
      {children}
    </ReactMarkdown>
  );
}
