// Runs the glTF validator on one file and prints its counts and every message as
//   SEVERITY CODE POINTER MESSAGE
// Exit status: 0 when it found no error and no warning, 1 when it did, 2 when the
// file could not be read or the validator could not run.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = process.argv[2];
if (!file) {
  console.error('usage: node validate.js file.glb');
  process.exit(2);
}
let bytes;
try {
  bytes = new Uint8Array(fs.readFileSync(file));
} catch (error) {
  console.error(String(error));
  process.exit(2);
}
const severities = ['ERROR', 'WARNING', 'INFO', 'HINT'];
validator
  .validateBytes(bytes, {
    uri: file,
    maxIssues: 0,
    // Images referenced by a relative URI are read from beside the file.
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        try {
          resolve(new Uint8Array(fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(uri)))));
        } catch (error) {
          reject(String(error));
        }
      }),
  })
  .then((report) => {
    const issues = report.issues;
    console.log(`errors ${issues.numErrors} warnings ${issues.numWarnings} infos ${issues.numInfos} hints ${issues.numHints}`);
    for (const m of issues.messages) {
      console.log(`${severities[m.severity] || m.severity} ${m.code} ${m.pointer || ''} ${m.message}`);
    }
    process.exit(issues.numErrors === 0 && issues.numWarnings === 0 ? 0 : 1);
  })
  .catch((error) => {
    console.error(String(error));
    process.exit(2);
  });
