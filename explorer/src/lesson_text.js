// The Markdown of a lesson as HTML: the little that lessons use, and
// nothing else. Blocks: paragraphs (separated by empty lines), "## " and
// "### " headings, "- " lists (a line that starts with blanks continues the
// item), and ``` code blocks. Inside a paragraph, heading or item: `code`,
// **strong** and *emphasis*. Everything else is text, escaped.
import { escapeHtml } from './html.js';

export function inlineHtml(text) {
  return text.split(/(`[^`]+`)/).map(part => {
    if (/^`[^`]+`$/.test(part)) return `<code>${escapeHtml(part.slice(1, -1))}</code>`;
    return escapeHtml(part)
      .replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>')
      .replace(/(^|[^\w*])\*([^*\s][^*]*)\*(?![\w*])/g, '$1<em>$2</em>');
  }).join('');
}

export function markdownHtml(text) {
  const lines = text.replace(/\r\n/g, '\n').split('\n');
  const out = [];
  let paragraph = [];
  let items = null;
  const flush = () => {
    if (paragraph.length) out.push(`<p>${inlineHtml(paragraph.join(' '))}</p>`);
    paragraph = [];
    if (items) out.push(`<ul>${items.map(i => `<li>${inlineHtml(i)}</li>`).join('')}</ul>`);
    items = null;
  };
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    let m;
    if (line.startsWith('```')) {
      flush();
      const code = [];
      for (++i; i < lines.length && !lines[i].startsWith('```'); ++i) code.push(lines[i]);
      out.push(`<pre><code>${escapeHtml(code.join('\n'))}</code></pre>`);
    } else if (!line.trim()) {
      flush();
    } else if ((m = line.match(/^(##|###) (.*)$/))) {
      flush();
      const level = m[1].length + 1;
      out.push(`<h${level}>${inlineHtml(m[2])}</h${level}>`);
    } else if ((m = line.match(/^- (.*)$/))) {
      if (paragraph.length) flush();
      items = items || [];
      items.push(m[1]);
    } else if (items && /^\s/.test(line)) {
      items[items.length - 1] += ' ' + line.trim();
    } else {
      if (items) flush();
      paragraph.push(line.trim());
    }
  }
  flush();
  return out.join('\n');
}
