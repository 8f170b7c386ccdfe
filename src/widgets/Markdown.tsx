import type { Definition, Nodes, Parents, Root } from 'mdast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { normalizeUri } from 'micromark-util-sanitize-uri';
import { createElement, type ReactNode } from 'react';
import { defaultUrlTransform } from 'react-markdown';
import { trimLines } from 'trim-lines';

/** The only elements release notes may use; anything else is dropped with its content. */
export const MARKDOWN_ELEMENTS = ['p', 'ul', 'li', 'ol', 'strong', 'b', 'a', 'i'];

interface Element {
  tag: string;
  props: Record<string, unknown>;
  children: Out[];
}

/** A dropped element still takes its place until the end, where the whitespace around it stays. */
const DROPPED: Element = { tag: '', props: {}, children: [] };

type Out = string | Element;

const element = (tag: string, children: Out[], props: Record<string, unknown> = {}): Element =>
  MARKDOWN_ELEMENTS.includes(tag) ? { tag, props, children } : DROPPED;

const isParagraph = (out: Out | undefined) => typeof out === 'object' && out.tag === 'p';

function trimSpaceStart(value: string) {
  return value.replace(/^[\t ]+/, '');
}

/** Blocks one per line, as the notes' text was laid out; loose blocks also open and close with one. */
function wrap(outs: Out[], loose = false): Out[] {
  const result: Out[] = loose ? ['\n'] : [];
  outs.forEach((out, i) => {
    if (i) result.push('\n');
    result.push(out);
  });
  if (loose && outs.length > 0) result.push('\n');
  return result;
}

function spread(node: Nodes): boolean {
  if (node.type === 'list') return Boolean(node.spread) || node.children.some(spread);
  if (node.type === 'listItem') return node.spread ?? node.children.length > 1;
  return false;
}

/**
 * Builds the notes from the parsed document by the rules of the markdown renderer the notes
 * were written for: its elements, whitespace and references; only what it would render.
 */
class Notes {
  private readonly definitions = new Map<string, Definition>();

  constructor(root: Root) {
    const collect = (node: Nodes) => {
      if (node.type === 'definition') {
        const id = node.identifier.toUpperCase();
        if (!this.definitions.has(id)) this.definitions.set(id, node);
      } else if ('children' in node) {
        node.children.forEach(collect);
      }
    };
    collect(root);
  }

  all(parent: Parents): Out[] {
    const values: Out[] = [];
    parent.children.forEach((node, i) => {
      const result = this.one(node, parent);
      if (result === undefined) return;
      if (i && parent.children[i - 1].type === 'break' && !Array.isArray(result)) {
        if (typeof result === 'string') {
          values.push(trimSpaceStart(result));
          return;
        }
        const [head] = result.children;
        if (typeof head === 'string') result.children[0] = trimSpaceStart(head);
      }
      values.push(...(Array.isArray(result) ? result : [result]));
    });
    return values;
  }

  private link(href: string, title: string | null | undefined, children: Out[]) {
    const props: Record<string, unknown> = { href: defaultUrlTransform(normalizeUri(href)) };
    if (title !== null && title !== undefined) props.title = title;
    return element('a', children, props);
  }

  private one(node: Nodes, parent: Parents): Out | Out[] | undefined {
    switch (node.type) {
      case 'paragraph':
        return element('p', this.all(node));
      case 'strong':
        return element('strong', this.all(node));
      case 'text':
        return trimLines(node.value);
      case 'list': {
        const props =
          typeof node.start === 'number' && node.start !== 1 ? { start: node.start } : {};
        return element(node.ordered ? 'ol' : 'ul', wrap(this.all(node), true), props);
      }
      case 'listItem': {
        const results = this.all(node);
        const loose = parent.type === 'list' ? spread(parent) : spread(node);
        const children: Out[] = [];
        results.forEach((child, i) => {
          if (loose || i !== 0 || !isParagraph(child)) children.push('\n');
          if (isParagraph(child) && !loose) children.push(...(child as Element).children);
          else children.push(child);
        });
        const tail = results[results.length - 1];
        if (tail !== undefined && (loose || !isParagraph(tail))) children.push('\n');
        return element('li', children);
      }
      case 'link':
        return this.link(node.url, node.title, this.all(node));
      case 'linkReference':
      case 'imageReference': {
        const definition = this.definitions.get(node.identifier.toUpperCase());
        if (definition) {
          return node.type === 'imageReference'
            ? DROPPED
            : this.link(definition.url, definition.title, this.all(node));
        }
        // Unresolved: the reference's own text.
        let suffix = ']';
        if (node.referenceType === 'collapsed') suffix += '[]';
        else if (node.referenceType === 'full') suffix += `[${node.label ?? node.identifier}]`;
        if (node.type === 'imageReference') return `![${node.alt ?? ''}${suffix}`;
        const contents = this.all(node);
        if (typeof contents[0] === 'string') contents[0] = `[${contents[0]}`;
        else contents.unshift('[');
        const last = contents.length - 1;
        if (typeof contents[last] === 'string') contents[last] = `${contents[last]}${suffix}`;
        else contents.push(suffix);
        return contents;
      }
      case 'break':
        return [DROPPED, '\n'];
      case 'definition':
        return undefined;
      default:
        // Headings, quotes, code, pictures, rules, emphasis and raw HTML.
        return DROPPED;
    }
  }
}

function render(outs: Out[]): ReactNode[] {
  return outs
    .filter((out) => out !== DROPPED)
    .map((out, i) => {
      if (typeof out === 'string') return out;
      const children = render(out.children);
      const props = { ...out.props, key: i };
      return out.tag === 'a'
        ? createElement('a', { ...props, target: '_blank', rel: 'noreferrer' }, ...children)
        : createElement(out.tag, props, ...children);
    });
}

/**
 * Markdown for text from the update server. Raw HTML is dropped, and a link whose scheme is
 * not http, https, irc, ircs, mailto or xmpp loses its address.
 */
export function Markdown({ children }: { children: string }) {
  const root = fromMarkdown(children);
  return <>{render(wrap(new Notes(root).all(root)))}</>;
}
