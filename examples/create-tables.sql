-- The destination tables of the example sessions (SQLite).
create table if not exists person (
  id     text primary key,
  name   text not null,
  born   date,
  score  real,
  member boolean
);

create table if not exists triple (
  subject   text,
  predicate text,
  object    text
);

create table if not exists reading (
  subject text primary key,
  station text,
  celsius real
);
