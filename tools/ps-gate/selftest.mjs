// Self-test of the gate: a known-good sample passes, each known-bad sample
// fails for the reason it was written to show.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkScript, commandLineLength, quoteArgument, COMMAND_LINE_LIMIT } from './gate.mjs';

const samples = join(dirname(fileURLToPath(import.meta.url)), 'samples');
const read = (name) => readFileSync(join(samples, name), 'latin1');

const cases = [
  ['good.ps1', []],
  ['bad-syntax.ps1', [/syntax error|missing/]],
  [
    'bad-writes.ps1',
    [
      /writing command Set-ItemProperty/,
      /Out-File/,
      /redirection to a file at line 5/,
      /\.Delete\( call/,
      /Tee-Object is not a known reading command/,
      /command ni is not a known reading command/, // aliases are not on the list either
      /redirection to a file at line 11/,
    ],
  ],
  ['bad-no-newline.ps1', [/does not begin with a newline/]],
  ['bad-non-ascii.ps1', [/non-ASCII character at line 2/]],
];

let passed = 0;
let failed = 0;
async function check(label, fn) {
  try {
    await fn();
    passed++;
  } catch (e) {
    failed++;
    console.log(`FAIL ${label}: ${e.message}`);
  }
}

for (const [name, expected] of cases) {
  await check(name, async () => {
    const problems = await checkScript(read(name));
    if (expected.length === 0) assert.deepEqual(problems, []);
    for (const re of expected) assert.ok(problems.some((p) => re.test(p)), `${re} not in ${JSON.stringify(problems)}`);
  });
}

await check('quoting follows CommandLineToArgvW', async () => {
  const table = [
    ['abc', 'abc'],
    ['', '""'],
    ['a b', '"a b"'],
    ['say "hi"', '"say \\"hi\\""'],
    ['C:\\my dir\\', '"C:\\my dir\\\\"'],
    ['x\\"y z', '"x\\\\\\"y z"'],
  ];
  for (const [arg, quoted] of table) assert.equal(quoteArgument(arg), quoted, arg);
});

await check('command-line limit counts the quoting', async () => {
  const prefix = '"powershell" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command ';
  // Each double quote costs two code units once quoted.
  const room = COMMAND_LINE_LIMIT - 1 - prefix.length - 2;
  const fits = '\n' + '"'.repeat(Math.floor((room - 1) / 2));
  assert.ok(commandLineLength(fits) <= COMMAND_LINE_LIMIT);
  const tooLong = fits + '""';
  const problems = await checkScript(tooLong);
  assert.ok(problems.some((p) => /exceeds 32767/.test(p)), JSON.stringify(problems));
});

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
