// Where the learner must act on a fatal error, in words: the compiler's
// mark (result.errorMark) is the place a missing token was expected, just
// after the token before it, or the token the lexer refused. The compiler
// names the line where it noticed a missing token, which can be lines
// later, past blank lines and comments; the words say both. Pure.
import { tokenWords } from './explain.js';

// The token that ends `before` (the text of a line up to the mark), for
// the words: a name or number, a string's end, or one character.
export function tokenBefore(before) {
  const m = before.replace(/\s+$/, '').match(/(?:[A-Za-z_0-9]+|"[^"]*"?|\S)$/);
  if (!m) return '';
  const token = m[0];
  return token.length > 24 ? `…${token.slice(-20)}` : token;
}

// The mark of a result: {line, column, text} (column from 1), or null.
// lineText(n): the text of the compiled source's line n.
export function markOf(raw, lineText) {
  const mark = raw.errorMark;
  if (!mark) return null;
  const { line, column } = mark;
  const first = (raw.stdout || '').split('\n').find(l => l.length > 0) || '';
  if (mark.kind === 'expectedAfterPrevious') {
    const parsed = first.match(/^line (\d+) near '.*' : missing (tk[A-Z]+)$/s);
    const what = (parsed && tokenWords[parsed[2]]) || 'the missing token';
    const after = tokenBefore((lineText(line) || '').slice(0, column - 1));
    const place = `on line ${line}${after ? `, after \`${after}\`` : `, column ${column}`}`;
    const noticed = parsed ? Number(parsed[1]) : line;
    const text = noticed !== line
      ? `The compiler noticed this on line ${noticed}, where the next token stands; ${what} belongs ${place}.`
      : `${capital(what)} belongs ${place}, where the mark stands.`;
    return { line, column, text };
  }
  const length = mark.length > 1 ? ` (${mark.length} characters)` : '';
  return { line, column, text: `The compiler stopped at the token marked on line ${line}, column ${column}${length}.` };
}

function capital(text) {
  return text[0].toUpperCase() + text.slice(1);
}
