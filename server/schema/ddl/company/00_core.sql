-- Tables of one company. {schema} is replaced by the quoted company schema (c_<db name>).
-- Every statement is idempotent.

-- Fixed-asset document types of the automatic journal-entry subsystem, keyed by document
-- nature MB001 and document type MB002. The ...C columns keep the names the code checks found.
CREATE TABLE IF NOT EXISTS {schema}."AJSMB" (
    "MB001" VARCHAR(2) NOT NULL,
    "MB002" VARCHAR(4) NOT NULL,
    "MB002C" VARCHAR(10),
    "MB003" VARCHAR(4),
    "MB003C" VARCHAR(10),
    "MB004" VARCHAR(1),
    "MB005" VARCHAR(1),
    "MB006" VARCHAR(20),
    "MB006C" VARCHAR(60),
    "MB007" VARCHAR(20),
    "MB007C" VARCHAR(60),
    "MB008" VARCHAR(20),
    "MB008C" VARCHAR(60),
    "MB009" VARCHAR(20),
    "MB010" VARCHAR(20),
    "MB011" VARCHAR(20),
    "MB012" VARCHAR(20),
    "MB012C" VARCHAR(60),
    "MB013" VARCHAR(20),
    "MB013C" VARCHAR(60),
    "MB014" VARCHAR(20),
    "MB014C" VARCHAR(60),
    "MB015" VARCHAR(20),
    "MB015C" VARCHAR(60),
    "MB016" VARCHAR(20),
    "MB016C" VARCHAR(60),
    "MB017" VARCHAR(20),
    "MB018" VARCHAR(6),
    "MB019" VARCHAR(255),
    "MB020" VARCHAR(1),
    "MB021" VARCHAR(1),
    "MB022" VARCHAR(6),
    "MB048" VARCHAR(1),
    "COMPANY" VARCHAR(10),
    "CREATOR" VARCHAR(10),
    "USR_GROUP" VARCHAR(10),
    "CREATE_DATE" VARCHAR(17),
    "MODIFIER" VARCHAR(10),
    "MODI_DATE" VARCHAR(17),
    "FLAG" DOUBLE PRECISION,
    "UDF01" VARCHAR(255),
    "UDF02" VARCHAR(255),
    "UDF03" VARCHAR(255),
    "UDF04" VARCHAR(255),
    "UDF05" VARCHAR(255),
    "UDF06" VARCHAR(255),
    "UDF07" VARCHAR(255),
    "UDF08" VARCHAR(255),
    "UDF09" VARCHAR(255),
    "UDF10" VARCHAR(255),
    "UDF11" VARCHAR(255),
    "UDF12" VARCHAR(255),
    "UDF51" DOUBLE PRECISION,
    "UDF52" DOUBLE PRECISION,
    "UDF53" DOUBLE PRECISION,
    "UDF54" DOUBLE PRECISION,
    "UDF55" DOUBLE PRECISION,
    "UDF56" DOUBLE PRECISION,
    "UDF57" DOUBLE PRECISION,
    "UDF58" DOUBLE PRECISION,
    "UDF59" DOUBLE PRECISION,
    "UDF60" DOUBLE PRECISION,
    "UDF61" DOUBLE PRECISION,
    "UDF62" DOUBLE PRECISION,
    PRIMARY KEY ("MB001", "MB002")
);

-- Document types of every subsystem: MQ001 code, MQ002 short name, MQ003 document nature
-- (asset natures C0..CE; "91" accounting vouchers), MQ004 full name, MQ005 voucher kind
-- ('1' general voucher), MQ006 subsystem (AST, ACT, ...), MQ007 valid (Y/N).
CREATE TABLE IF NOT EXISTS {schema}."CMSMQ" (
    "MQ001" VARCHAR(4) NOT NULL PRIMARY KEY,
    "MQ002" VARCHAR(10) NOT NULL DEFAULT '',
    "MQ003" VARCHAR(2) NOT NULL DEFAULT '',
    "MQ004" VARCHAR(40) NOT NULL DEFAULT '',
    "MQ005" VARCHAR(1) NOT NULL DEFAULT '',
    "MQ006" VARCHAR(3) NOT NULL DEFAULT '',
    "MQ007" VARCHAR(1) NOT NULL DEFAULT 'Y'
);

-- Chart of accounts: MA001 code, MA002 name, MA003 English name, MA004 category
-- (1 assets, 2 liabilities, 3 equity, 4 cost, 5 profit and loss), MA005 balance side
-- (D debit, C credit), MA006 level, MA007 parent account, MA008 detail account (Y = may be
-- posted to, N = summary account), MA009 valid (Y/N).
CREATE TABLE IF NOT EXISTS {schema}."ACTMA" (
    "MA001" VARCHAR(20) NOT NULL PRIMARY KEY,
    "MA002" VARCHAR(60) NOT NULL DEFAULT '',
    "MA003" VARCHAR(60) NOT NULL DEFAULT '',
    "MA004" VARCHAR(1) NOT NULL DEFAULT '',
    "MA005" VARCHAR(1) NOT NULL DEFAULT '',
    "MA006" INTEGER NOT NULL DEFAULT 1,
    "MA007" VARCHAR(20) NOT NULL DEFAULT '',
    "MA008" VARCHAR(1) NOT NULL DEFAULT 'Y',
    "MA009" VARCHAR(1) NOT NULL DEFAULT 'Y'
);

-- Currencies: MF001 code, MF002 name, decimals for price MF003, money MF004, unit cost MF005
-- and cost amount MF006.
CREATE TABLE IF NOT EXISTS {schema}."CMSMF" (
    "MF001" VARCHAR(4) NOT NULL PRIMARY KEY,
    "MF002" VARCHAR(20) NOT NULL DEFAULT '',
    "MF003" INTEGER NOT NULL DEFAULT 0,
    "MF004" INTEGER NOT NULL DEFAULT 0,
    "MF005" INTEGER NOT NULL DEFAULT 0,
    "MF006" INTEGER NOT NULL DEFAULT 0
);

-- Colour definitions: one XML document (root colormanager) per upper-case program ID.
CREATE TABLE IF NOT EXISTS {schema}."ADMNH" (
    "NH001" VARCHAR(20) NOT NULL PRIMARY KEY,
    "NH002" VARCHAR(60) NOT NULL DEFAULT '',
    "NH003" TEXT NOT NULL DEFAULT ''
);

-- User-defined-field definition sets: TK001 set ID, TK002 name, TK003 enabled (Y/N).
CREATE TABLE IF NOT EXISTS {schema}."ADMTK" (
    "TK001" VARCHAR(20) NOT NULL PRIMARY KEY,
    "TK002" VARCHAR(60) NOT NULL DEFAULT '',
    "TK003" VARCHAR(1) NOT NULL DEFAULT 'Y'
);

-- User-defined-field definitions: TL001 set (ADMTK.TK001), TL002 line, TL003 program,
-- TL005 kind ("Z01"), TL006 column filled (UDFnn), TL010 enabled (Y/N), TL011 order,
-- TL012 related entries ("TABLE.FIELD" + one character, joined by ";"), TL013 value query.
CREATE TABLE IF NOT EXISTS {schema}."ADMTL" (
    "TL001" VARCHAR(20) NOT NULL,
    "TL002" VARCHAR(4) NOT NULL,
    "TL003" VARCHAR(20) NOT NULL DEFAULT '',
    "TL004" VARCHAR(60) NOT NULL DEFAULT '',
    "TL005" VARCHAR(3) NOT NULL DEFAULT 'Z01',
    "TL006" VARCHAR(20) NOT NULL DEFAULT '',
    "TL010" VARCHAR(1) NOT NULL DEFAULT 'Y',
    "TL011" VARCHAR(4) NOT NULL DEFAULT '',
    "TL012" VARCHAR(255) NOT NULL DEFAULT '',
    "TL013" TEXT NOT NULL DEFAULT '',
    PRIMARY KEY ("TL001", "TL002")
);

-- Numeric precisions per table and column: FD001 table, FD002 column, FD003 precision,
-- FD004 scale.
CREATE TABLE IF NOT EXISTS {schema}."NUMFD" (
    "FD001" VARCHAR(20) NOT NULL,
    "FD002" VARCHAR(20) NOT NULL,
    "FD003" INTEGER NOT NULL,
    "FD004" INTEGER NOT NULL,
    PRIMARY KEY ("FD001", "FD002")
);

-- Customers: MA001 code, MA002 short name, MA003 full name, MA004 tax ID.
CREATE TABLE IF NOT EXISTS {schema}."COPMA" (
    "MA001" VARCHAR(10) NOT NULL PRIMARY KEY,
    "MA002" VARCHAR(20) NOT NULL DEFAULT '',
    "MA003" VARCHAR(60) NOT NULL DEFAULT '',
    "MA004" VARCHAR(20) NOT NULL DEFAULT ''
);

-- Suppliers: MA001 code, MA002 short name, MA003 full name, MA004 tax ID.
CREATE TABLE IF NOT EXISTS {schema}."PURMA" (
    "MA001" VARCHAR(10) NOT NULL PRIMARY KEY,
    "MA002" VARCHAR(20) NOT NULL DEFAULT '',
    "MA003" VARCHAR(60) NOT NULL DEFAULT '',
    "MA004" VARCHAR(20) NOT NULL DEFAULT ''
);

-- Items: MB001 code, MB002 name, MB003 specification, MB004 unit, MB005 bar code.
CREATE TABLE IF NOT EXISTS {schema}."INVMB" (
    "MB001" VARCHAR(20) NOT NULL PRIMARY KEY,
    "MB002" VARCHAR(60) NOT NULL DEFAULT '',
    "MB003" VARCHAR(60) NOT NULL DEFAULT '',
    "MB004" VARCHAR(4) NOT NULL DEFAULT '',
    "MB005" VARCHAR(30) NOT NULL DEFAULT ''
);

-- Further bar codes of items: MH001 bar code, MH002 item (INVMB.MB001), MH003 note.
CREATE TABLE IF NOT EXISTS {schema}."INVMH" (
    "MH001" VARCHAR(30) NOT NULL PRIMARY KEY,
    "MH002" VARCHAR(20) NOT NULL,
    "MH003" VARCHAR(60) NOT NULL DEFAULT ''
);
