// DuckDB as a peer of tabsift: the benchmark's two counting queries on the
// same "|"-delimited file, on one thread and on all cores, both straight from
// the file (read_csv inside the query) and over a table loaded once.
//
//   node bench/duckdb_peer.mjs DUCKDB_DIR FILE FILE_RUNS TABLE_RUNS
//
// DUCKDB_DIR is the npm prefix that @duckdb/node-api was installed into.
// Prints "version V" and "cores N", then one line per timed statement:
//   run THREADS SOURCE QUERY COUNT MS
// SOURCE is "file", "load" (CREATE TABLE; QUERY is "-", COUNT the table's
// rows) or "table". MS is the wall time of the statement inside this
// process, result included.
import { createRequire } from 'node:module';
import { availableParallelism } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const [dir, file, fileRuns, tableRuns] = process.argv.slice(2);
if (tableRuns === undefined) {
  console.error('usage: node duckdb_peer.mjs DUCKDB_DIR FILE FILE_RUNS TABLE_RUNS');
  process.exit(2);
}
const duckdb = createRequire(join(resolve(dir), 'package.json'))('@duckdb/node-api');

// The header's names without their type suffix; the _n columns are numbers
// to tabsift, so DOUBLE here, and the rest text.
const columns = "{'id': 'DOUBLE', 'price': 'DOUBLE', 'qty': 'DOUBLE', 'ratio': 'DOUBLE', " +
  "'city': 'VARCHAR', 'name': 'VARCHAR', 'flag': 'VARCHAR', 'note': 'VARCHAR'}";
const csv = `read_csv('${resolve(file).replaceAll("'", "''")}', delim = '|', header = true, columns = ${columns})`;
const queries = {
  q1: (source) => `SELECT count(*) FROM ${source} WHERE price > 500`,
  q2: (source) => `SELECT count(*) FROM ${source} WHERE city = 'Paris' AND qty < 10`,
};

const instance = await duckdb.DuckDBInstance.create(':memory:');
const connection = await instance.connect();

async function timed(sql) {
  const start = performance.now();
  const reader = await connection.runAndReadAll(sql);
  const rows = reader.getRows();
  const ms = performance.now() - start;
  return { value: rows.length ? String(rows[0][0]) : '-', ms };
}

const cores = availableParallelism();
console.log(`version ${duckdb.version()}`);
console.log(`cores ${cores}`);
for (const threads of [1, cores]) {
  await connection.run(`SET threads = ${threads}`);
  for (let r = 0; r < Number(fileRuns); ++r) {
    for (const [name, query] of Object.entries(queries)) {
      const { value, ms } = await timed(query(csv));
      console.log(`run ${threads} file ${name} ${value} ${ms.toFixed(3)}`);
    }
  }
  const load = performance.now();
  await connection.run(`CREATE OR REPLACE TABLE t AS SELECT * FROM ${csv}`);
  const loadMs = performance.now() - load;
  const { value: rows } = await timed('SELECT count(*) FROM t');
  console.log(`run ${threads} load - ${rows} ${loadMs.toFixed(3)}`);
  for (let r = 0; r < Number(tableRuns); ++r) {
    for (const [name, query] of Object.entries(queries)) {
      const { value, ms } = await timed(query('t'));
      console.log(`run ${threads} table ${name} ${value} ${ms.toFixed(3)}`);
    }
  }
}
connection.closeSync();
