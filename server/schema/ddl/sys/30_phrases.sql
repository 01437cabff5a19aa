-- Common phrases users pick for remarks and summaries (the host's phrase window): PH001 the
-- company ('' for every company), PH002 the user ('' for every user), PH003 the order within
-- that list, PH004 the phrase.
CREATE TABLE IF NOT EXISTS {schema}."PHRASES" (
    "PH001" VARCHAR(20) NOT NULL DEFAULT '',
    "PH002" VARCHAR(20) NOT NULL DEFAULT '',
    "PH003" VARCHAR(4) NOT NULL,
    "PH004" VARCHAR(255) NOT NULL,
    PRIMARY KEY ("PH001", "PH002", "PH003")
);
