-- A small session's rows, then bytes of the file overwritten: damage below what SQL can write.
INSERT INTO Project (Z_PK, name, position, counter, serial, ratio, archived, created, payload) VALUES
  (1, 'alpha', 1, 2, 9000000000, 0.5, 0, 1700000000.25, x'00ff10'),
  (2, 'beta', 2, 1, NULL, NULL, 1, 1600000000, NULL),
  (3, 'gamma', 3, 0, NULL, 2.75, 0, NULL, x'');
INSERT INTO Person (Z_PK, name) VALUES (1, 'ann'), (2, 'bob');
INSERT INTO Task (Z_PK, name, rank, due, done, createdAt, project, assignee, note) VALUES
  (1, 'a1', 1, 1700086400, 0, 1700000000, 1, 1, 1),
  (2, 'a2', 2, NULL, 1, 1700000000, 1, 2, NULL),
  (3, 'b1', 3, 1700172800.5, 0, 1700000000, 2, 1, NULL),
  (4, 'loose', 4, NULL, 0, 1700000000, NULL, NULL, NULL);
INSERT INTO Note (Z_PK, name, task) VALUES (1, 'a1 note', 1);
INSERT INTO Person_projects (Z_SOURCE, Z_TARGET) VALUES (1, 1), (2, 1), (2, 2);
INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES ('highest_row_id:Project', 3), ('highest_row_id:Task', 5),
  ('highest_row_id:Person', 2), ('highest_row_id:Note', 1);

-- bytes
100 0
4200 255
8300 13
12400 1
