// Gates for the PowerShell scripts the program embeds. Each script must:
//  - be ASCII and begin with a newline (it travels verbatim on a command line);
//  - parse without ERROR or MISSING nodes under tree-sitter-powershell;
//  - only read: every command is a known reading command, a function the
//    script defines itself, or an allowed read-only external tool invocation;
//    no redirection into a file, no .Delete( call;
//  - fit the Windows command-line limit once quoted as the runner quotes it.
// Usage: node --liftoff-only gate.mjs FILE...   (exit 1 when any file fails)
import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { Parser, Language } from 'web-tree-sitter';

const here = dirname(fileURLToPath(import.meta.url));

// The runner starts: "powershell" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command <script>
const RUNNER_ARGS = ['-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-Command'];
// CreateProcessW counts the terminating NUL within its 32,767 code units.
export const COMMAND_LINE_LIMIT = 32767;

// Windows argv quoting as CommandLineToArgvW decodes it.
export function quoteArgument(arg) {
  if (arg.length > 0 && !/[ \t"]/.test(arg)) return arg;
  let out = '"';
  let backslashes = 0;
  for (const ch of arg) {
    if (ch === '\\') {
      backslashes++;
      continue;
    }
    if (ch === '"') {
      out += '\\'.repeat(backslashes * 2 + 1) + '"';
    } else {
      out += '\\'.repeat(backslashes) + ch;
    }
    backslashes = 0;
  }
  return out + '\\'.repeat(backslashes * 2) + '"';
}

export function commandLineLength(script) {
  const line = ['"powershell"', ...RUNNER_ARGS, quoteArgument(script)].join(' ');
  // UTF-16 code units plus the terminating NUL.
  return line.length + 1;
}

// Cmdlets that only read or shape data already in memory.
const READING_COMMANDS = new Set(
  [
    'ConvertTo-Json', 'ConvertFrom-Json', 'ConvertTo-Csv', 'ConvertFrom-Csv', 'ConvertFrom-StringData',
    'Where-Object', 'Select-Object', 'Sort-Object', 'ForEach-Object', 'Measure-Object', 'Group-Object',
    'Compare-Object', 'Select-String', 'Test-Path', 'Join-Path', 'Split-Path', 'Resolve-Path',
    'Out-Null', 'Out-String', 'Write-Output', 'Format-List', 'Format-Table',
    'where', 'select', 'sort', 'foreach', 'measure', 'group', '%', '?',
  ].map((n) => n.toLowerCase()),
);
const WRITING_PREFIXES = /^(set|new|remove|stop|start|restart|clear)-/i;
// External tools allowed only in their read-only forms: each argument list
// must satisfy the predicate.
const READING_TOOLS = {
  powercfg: (args) => args.length > 0 && args.every((a) => /^[-/](getactivescheme|list|l|query|q|qh|getsecuritydescriptor)$/i.test(a) || /^(SCHEME_|SUB_|[0-9a-f-]{36}$)/i.test(a)),
  'nvidia-smi': (args) => args.length > 0 && args.every((a) => /^--(query-gpu|format)=/.test(a)),
};
// "(1GB)" parses as a command named 1GB; it is a number with a size suffix.
const NUMBER_LITERAL = /^(0x[0-9a-f]+|\d+(\.\d+)?)(kb|mb|gb|tb|pb)?$/i;

let parserPromise;
async function parser() {
  parserPromise ??= (async () => {
    await Parser.init();
    const wasm = join(here, 'node_modules', 'tree-sitter-powershell', 'tree-sitter-powershell.wasm');
    const lang = await Language.load(wasm);
    const p = new Parser();
    p.setLanguage(lang);
    return p;
  })();
  return parserPromise;
}

function* nodes(root) {
  const stack = [root];
  while (stack.length) {
    const n = stack.pop();
    yield n;
    for (let i = n.childCount - 1; i >= 0; i--) stack.push(n.child(i));
  }
}

const unquote = (s) => s.replace(/^(['"])(.*)\1$/s, '$2');
const where = (n) => `line ${n.startPosition.row + 1}`;

// Returns the list of problems of one script text (empty when it passes).
export async function checkScript(text) {
  const problems = [];
  if (!/^[\x00-\x7f]*$/.test(text)) {
    const i = text.search(/[^\x00-\x7f]/);
    problems.push(`non-ASCII character at line ${text.slice(0, i).split('\n').length}`);
  }
  if (!text.startsWith('\n')) problems.push('does not begin with a newline');
  const length = commandLineLength(text);
  if (length > COMMAND_LINE_LIMIT) {
    problems.push(`command line of ${length} code units exceeds ${COMMAND_LINE_LIMIT}`);
  }

  const tree = (await parser()).parse(text);
  const functions = new Set();
  for (const n of nodes(tree.rootNode)) {
    if (n.type === 'function_statement') {
      const name = n.namedChildren.find((c) => c.type === 'function_name');
      if (name) functions.add(name.text.toLowerCase());
    }
  }
  for (const n of nodes(tree.rootNode)) {
    if (n.isError || n.type === 'ERROR') problems.push(`syntax error at ${where(n)}: ${JSON.stringify(n.text.slice(0, 60))}`);
    else if (n.isMissing) problems.push(`missing ${n.type} at ${where(n)}`);
    if (n.type === 'command') checkCommand(n, functions, problems);
    if (n.type === 'redirection') checkRedirection(n.text, n, problems);
    if (n.type === 'invokation_expression') {
      const member = n.namedChildren.find((c) => c.type === 'member_name');
      if (member && member.text.toLowerCase() === 'delete') problems.push(`.Delete( call at ${where(n)}`);
    }
  }
  // Belt and braces for forms the grammar reads differently (strings passed to Invoke-*).
  text.split('\n').forEach((line, i) => {
    if (/\.Delete\s*\(/i.test(line) && !problems.some((p) => p.includes(`.Delete( call at line ${i + 1}`))) {
      problems.push(`.Delete( call at line ${i + 1}`);
    }
  });
  return problems;
}

function checkRedirection(text, node, problems) {
  const t = text.trim();
  if (/^(\d|\*)?>&\d$/.test(t)) return; // stream merge
  const m = /^(\d|\*)?>>?\s*(.*)$/s.exec(t);
  if (!m) return;
  if (m[2].toLowerCase() === '$null') return;
  problems.push(`redirection to a file at ${where(node)}: ${t}`);
}

function checkCommand(n, functions, problems) {
  const nameNode = n.childForFieldName('command_name') ??
    n.namedChildren.find((c) => c.type === 'command_name' || c.type === 'command_name_expr');
  if (!nameNode) return;
  const name = unquote(nameNode.text.trim());
  const lower = name.toLowerCase().replace(/\.exe$/, '');
  const elements = n.namedChildren.find((c) => c.type === 'command_elements');
  const args = [];
  if (elements) {
    for (const e of elements.namedChildren) {
      if (e.type === 'command_argument_sep' || e.type === 'redirection') continue;
      // "2>$null" after an argument is read as a generic token, not a redirection.
      if (/^(\d|\*)?>/.test(e.text)) {
        checkRedirection(e.text, e, problems);
        continue;
      }
      args.push(unquote(e.text.trim()));
    }
  }
  if (NUMBER_LITERAL.test(name) || functions.has(lower)) return;
  if (WRITING_PREFIXES.test(name)) {
    problems.push(`writing command ${name} at ${where(n)}`);
    return;
  }
  if (lower === 'out-file') {
    problems.push(`Out-File at ${where(n)}`);
    return;
  }
  if (lower.startsWith('get-') || READING_COMMANDS.has(lower)) return;
  const tool = READING_TOOLS[lower];
  if (tool) {
    // A merged argument such as --query-gpu=a,b arrives as one token.
    if (!tool(args)) problems.push(`${name} with arguments that are not read-only at ${where(n)}: ${args.join(' ')}`);
    return;
  }
  problems.push(`command ${name} is not a known reading command at ${where(n)}`);
}

async function main(files) {
  let failed = 0;
  for (const file of files) {
    const text = readFileSync(file, 'latin1');
    const problems = await checkScript(text);
    if (problems.length === 0) {
      console.log(`ok   ${basename(file)} (${text.length} bytes, command line ${commandLineLength(text)} of ${COMMAND_LINE_LIMIT})`);
    } else {
      failed++;
      console.log(`FAIL ${basename(file)}`);
      for (const p of problems) console.log(`     ${p}`);
    }
  }
  console.log(`${files.length - failed} passed, ${failed} failed`);
  return failed === 0;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const files = process.argv.slice(2);
  if (files.length === 0) {
    console.error('usage: node --liftoff-only gate.mjs FILE...');
    process.exit(2);
  }
  process.exit((await main(files)) ? 0 : 1);
}
