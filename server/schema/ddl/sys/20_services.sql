-- Named services of the application server. {schema} is the quoted system schema.

-- Query catalogue of the validator and pick-list services: one row per service and key.
-- QC003 is a SELECT in the client's SQL dialect; :1, :2 ... stand for the caller's values
-- (bound as text literals), :COMPANY for the session's company ID, and $$ for its database.
-- QC004 lists the result columns in the order the caller receives them; QC005/QC006 are the
-- pick window's captions (Chinese / other code pages), QC007 its column widths, QC008 the
-- columns the typed text of the pick window is matched against; QC009 says what the key is.
CREATE TABLE IF NOT EXISTS {schema}."QRYCAT" (
    "QC001" VARCHAR(10) NOT NULL,
    "QC002" VARCHAR(4) NOT NULL,
    "QC003" TEXT NOT NULL,
    "QC004" VARCHAR(255) NOT NULL,
    "QC005" VARCHAR(255) NOT NULL DEFAULT '',
    "QC006" VARCHAR(255) NOT NULL DEFAULT '',
    "QC007" VARCHAR(100) NOT NULL DEFAULT '',
    "QC008" VARCHAR(255) NOT NULL DEFAULT '',
    "QC009" VARCHAR(120) NOT NULL DEFAULT '',
    PRIMARY KEY ("QC001", "QC002")
);

-- Coded messages: MS001 kind (C, D, E, I, Q, W), MS002 six-digit code, MS003 language
-- ("936" Chinese, "437" English), MS004 template with printf-like %s placeholders.
CREATE TABLE IF NOT EXISTS {schema}."SYSMSG" (
    "MS001" VARCHAR(1) NOT NULL,
    "MS002" VARCHAR(6) NOT NULL,
    "MS003" VARCHAR(4) NOT NULL,
    "MS004" VARCHAR(255) NOT NULL,
    PRIMARY KEY ("MS001", "MS002", "MS003")
);

-- A table of exactly one row: value queries of user-defined fields may select constants
-- without a FROM clause, and the server reads them from here.
CREATE TABLE IF NOT EXISTS {schema}."ONEROW" (
    "X" VARCHAR(1) NOT NULL PRIMARY KEY
);
INSERT INTO {schema}."ONEROW" ("X") SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM {schema}."ONEROW");
