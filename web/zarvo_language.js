// Colouring for ZARVO's source language: labels, operation words
// (instructions, prefixes, directives), macro names and their parameters,
// registers, numbers in every literal form, character strings, word
// operators and comments. A line is read field by field as the assembler
// splits it: [label[:]] operation operands ;comment.
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';

const INSTRUCTIONS = `AAA AAD AAM AAS ADC ADD AND CALL CBW CLC CLD CLI CMC CMP CMPS CMPSB CMPSW CWD DAA DAS
  DEC DIV ESC HLT IDIV IMUL IN INC INT INTO IRET JA JAE JB JBE JC JCXZ JE JG JGE JL JLE JMP JNA JNAE JNB
  JNBE JNC JNE JNG JNGE JNL JNLE JNO JNP JNS JNZ JO JP JPE JPO JS JZ LAHF LDS LEA LES LOCK LODS LODSB LODSW
  LOOP LOOPE LOOPNE LOOPNZ LOOPZ MOV MOVS MOVSB MOVSW MUL NEG NOP NOT OR OUT POP POPF PUSH PUSHF RCL RCR
  REP REPE REPNE REPNZ REPZ RET RETF ROL ROR SAHF SAL SAR SBB SCAS SCASB SCASW SEGCS SEGDS SEGES SEGSS
  SHL SHR STC STD STI STOS STOSB STOSW SUB TEST WAIT XCHG XLAT XOR`;
const DIRECTIVES = 'DB DEFB DW DEFW DS DEFS EQU SET DL DEFL EXT ORG IF ELSE ENDIF MACRO ENDM END';
const REGISTERS = 'AX BX CX DX SI DI BP SP AL BL CL DL AH BH CH DH CS DS ES SS';
const PREFIXES = 'REP REPE REPNE REPNZ REPZ LOCK SEGCS SEGDS SEGES SEGSS';
const WORD_OPERATORS = 'NOT LO HI MOD SHL SHR AND OR XOR PTR BYTE WORD SHORT NEAR FAR OFFSET';

const wordSet = (words) => new Set(words.trim().split(/\s+/));
const instructions = wordSet(INSTRUCTIONS);
const directives = wordSet(DIRECTIVES);
const registers = wordSet(REGISTERS);
const wordOperators = wordSet(WORD_OPERATORS);
const prefixes = wordSet(PREFIXES);

const NAME = /^[A-Za-z_@?][A-Za-z0-9_@?&]*/;
// Decimal, or with a suffix: H hexadecimal, O or Q octal, B binary, D
// decimal; always beginning with a digit. Wrong digits are still coloured
// as a number: the assembler's error names them.
const NUMBER = /^[0-9][0-9A-Za-z]*/;

const startState = () => ({ field: 'start', macroParameters: null, definingMacro: false });

function copyState(state) {
  return { field: state.field, macroParameters: state.macroParameters, definingMacro: state.definingMacro };
}

// A string runs to its closing quote ('' inside stands for one quote) or
// to the end of the line.
function readString(stream) {
  stream.next();
  while (!stream.eol()) {
    if (stream.next() === "'") {
      if (stream.peek() === "'") stream.next();
      else break;
    }
  }
}

function operationToken(state, word, stream) {
  const upper = word.toUpperCase();
  if (state.macroParameters !== null && state.macroParameters.has(upper)) {
    state.field = 'operands';
    return 'macroParameter';
  }
  if (upper === 'MACRO') {
    state.definingMacro = true;
    state.field = 'macroFormals';
    state.macroParameters = new Set();
    return 'directive';
  }
  if (upper === 'ENDM') {
    state.macroParameters = null;
    state.definingMacro = false;
  }
  // After a prefix (REP STOSW) the next word is an operation too.
  state.field = prefixes.has(upper) ? 'operation' : 'operands';
  if (directives.has(upper)) return 'directive';
  if (instructions.has(upper)) return 'instruction';
  // A segment prefix written as the operation ("ES: MOV ...") ends there.
  if (registers.has(upper) && stream.peek() === ':') return 'register';
  return 'macroName';
}

function token(stream, state) {
  if (stream.sol()) state.field = 'start';
  if (stream.peek() === ';') {
    stream.skipToEnd();
    return 'comment';
  }
  if (stream.eatSpace()) {
    if (state.field === 'start') state.field = 'operation';
    return null;
  }
  if (stream.peek() === "'") {
    readString(stream);
    return 'string';
  }
  if (stream.match(NUMBER)) return 'number';
  const word = stream.match(NAME);
  if (word) {
    const text = word[0];
    const upper = text.toUpperCase();
    if (state.field === 'start' || (state.field === 'operation' && stream.peek() === ':' &&
        !registers.has(upper))) {
      // A name in column 1, or one with a colon, is a label; the next word
      // is the operation (MACRO, EQU, SET and the like name their label).
      if (stream.peek() === ':') stream.next();
      state.field = 'operation';
      return 'label';
    }
    if (state.field === 'operation') return operationToken(state, text, stream);
    if (state.field === 'macroFormals') {
      state.macroParameters.add(upper);
      return 'macroParameter';
    }
    if (state.macroParameters !== null && state.macroParameters.has(upper)) return 'macroParameter';
    if (text.includes('&')) return 'macroParameter';
    if (registers.has(upper)) return 'register';
    if (wordOperators.has(upper)) return 'operator';
    return 'name';
  }
  const character = stream.next();
  if (character === '&') return 'macroParameter';
  if (state.field === 'start') state.field = 'operation';
  if (character === '$') return 'name';
  return /[-+*/\\=<>()[\]]/.test(character) ? 'operator' : null;
}

// The parameters of a macro being defined stay known to its body lines.
function blankLine(state) {
  state.field = 'start';
}

const zarvoParser = {
  name: 'zarvo',
  startState,
  copyState,
  token,
  blankLine,
  languageData: { commentTokens: { line: ';' } },
  tokenTable: {
    label: tags.labelName,
    instruction: tags.keyword,
    directive: tags.definitionKeyword,
    macroName: tags.macroName,
    macroParameter: tags.special(tags.variableName),
    register: tags.atom,
    number: tags.number,
    string: tags.string,
    comment: tags.lineComment,
    operator: tags.operator,
    name: tags.variableName,
  },
};

export const zarvoLanguage = StreamLanguage.define(zarvoParser);

// The colours are the page's (style.css), so that dark mode has its own.
const zarvoHighlightStyle = HighlightStyle.define([
  { tag: tags.labelName, color: 'var(--code-label)', fontWeight: 'bold' },
  { tag: tags.keyword, color: 'var(--code-instruction)' },
  { tag: tags.definitionKeyword, color: 'var(--code-directive)', fontWeight: 'bold' },
  { tag: tags.macroName, color: 'var(--code-macro)' },
  { tag: tags.special(tags.variableName), color: 'var(--code-macro)', fontStyle: 'italic' },
  { tag: tags.atom, color: 'var(--code-register)' },
  { tag: tags.number, color: 'var(--code-number)' },
  { tag: tags.string, color: 'var(--code-string)' },
  { tag: tags.lineComment, color: 'var(--code-comment)', fontStyle: 'italic' },
  { tag: tags.operator, color: 'var(--code-operator)' },
]);

export const zarvoHighlighting = syntaxHighlighting(zarvoHighlightStyle);
