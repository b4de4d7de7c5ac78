// The language for the editor: a stream tokenizer that tells keywords,
// names (a name followed by "(" as a function), numbers, strings,
// comments and operators, for CodeMirror's highlighting and bracket
// matching.
import { StreamLanguage } from '@codemirror/language';

const keywords = new Set(['if', 'else', 'while', 'return', 'print']);

const tokenizer = {
  name: 'compile',
  startState: () => ({}),
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.match('//')) {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.match(/^"[^"\n]*"?/)) return 'string';
    if (stream.match(/^[0-9]+/)) return 'number';
    if (stream.match(/^[A-Za-z_][A-Za-z0-9_]*/)) {
      const word = stream.current();
      if (keywords.has(word)) return 'keyword';
      return stream.match(/^\s*\(/, false) ? 'variableName.function' : 'variableName';
    }
    if (stream.match(/^(\|\||&&|[<>=!]=|[-+*/<>=!&])/)) return 'operator';
    if (stream.match(/^[()[\]{}]/)) return 'bracket';
    if (stream.match(/^[;,]/)) return 'punctuation';
    stream.next();
    return null;
  },
  languageData: { commentTokens: { line: '//' } },
};

export const language = StreamLanguage.define(tokenizer);
