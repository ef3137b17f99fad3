// The test application: its arguments as JSON, a greeting from a module in node_modules and a
// data file found through __dirname, what came on standard input, a file written in the current
// folder, and the exit code that follows "exit". With "env" first: the variable the packed
// executable sets.
'use strict';
const fs = require('fs');
const path = require('path');
const greeting = require('greeting');

const args = process.argv.slice(2);
if (args[0] === 'env') {
  console.log('variable: ' + (process.env.TEST_VARIABLE ?? 'unset'));
  process.exit(0);
}
const input = fs.readFileSync(0, 'utf8');
console.log(JSON.stringify(args));
console.log(greeting('node') + ', ' + fs.readFileSync(path.join(__dirname, 'data.txt'), 'utf8').trim());
console.log('stdin: ' + JSON.stringify(input));
console.error('arguments: ' + args.length);
fs.writeFileSync('written.txt', args.join('\n'));
const exit = args.indexOf('exit');
process.exitCode = exit >= 0 ? Number(args[exit + 1]) : 0;
