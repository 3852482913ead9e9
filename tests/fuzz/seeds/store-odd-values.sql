-- Values no store writes: texts and blobs where numbers belong, numbers at the ends of their range,
-- links by a fraction, a text or a missing row, rows numbered 0, below it and at the top, join rows
-- of no row, one-to-one ends that name others, a table of no entity and metadata out of range.
INSERT INTO Project (Z_PK, name, position, counter, serial, ratio, archived, created, payload) VALUES
  (1, 'alpha', 'high', x'0102', 9223372036854775807, -1.7e308, 7, 1e300, 'text'),
  (2, x'ff00fe', -9223372036854775808, 2147483648, 'x', 1e308, -1, -1e300, 12);
INSERT INTO Person (Z_PK, name) VALUES (1, NULL), (0, 'zero'), (-7, 'negative'), (9223372036854775807, 'last');
INSERT INTO Task (Z_PK, name, rank, due, done, createdAt, project, assignee, note) VALUES
  (1, 'a1', 'first', 'tomorrow', 'yes', NULL, 1.5, 'ann', 2),
  (2, 'a2', 2, NULL, 1, NULL, 999, -1, 1),
  (3, 'b1', 3, NULL, 0, NULL, 9223372036854775807, 0, 1);
INSERT INTO Note (Z_PK, name, task) VALUES (1, 'one', 3), (2, 'two', 2);
INSERT INTO Person_projects (Z_SOURCE, Z_TARGET) VALUES (1.5, 1), ('ann', 2), (999, 1), (1, -3), (1, 1), (1, 1);
CREATE TABLE Ghost (Z_PK INTEGER PRIMARY KEY, name TEXT);
INSERT INTO Ghost VALUES (1, 'boo');
INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES ('highest_row_id:Task', 9223372036854775807),
  ('highest_row_id:Note', 'many'), ('highest_row_id:Person', -4), ('model_version', 99), ('identifier', NULL);
