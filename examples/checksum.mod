MODULE SumDemo;
(* AddSum adds the first Count bytes of the global BUFFER to the global
   TOTAL.
   Its body is the CODE statement that ZARVO makes from checksum.src:
       zarvo checksum.src N M
   writes checksum.INL beside the source; its text is pasted below.
   checksum.src declares BUFFER and TOTAL with EXT, so the statement
   names them (00BEH,BUFFER) and the compiler puts in their offsets in
   the data segment. ZARVO writes every name in capitals, and Modula-2
   tells Buffer from BUFFER, so the two variables are declared in
   capitals, as the statement spells them. checksum.src expects a near procedure whose frame
   the compiler builds with PUSH BP / MOV BP,SP: Count at [BP+4]. For a
   compiler that calls it far, set FARCALL EQU 1 in checksum.src and
   assemble again; Count is then read at [BP+6]. *)

FROM InOut IMPORT WriteString, WriteCard, WriteLn;

VAR
  BUFFER: ARRAY [1..64] OF CHAR;
  TOTAL: CARDINAL;
  I: CARDINAL;

PROCEDURE AddSum(Count: CARDINAL);
BEGIN
CODE (
008BH,008EH,0004H,0000H
,00BEH,BUFFER
,008BH,0016H,TOTAL
,00FCH
,0033H,00C0H
,00E3H,0005H
,00ACH
,0003H,00D0H
,00E2H,00FBH
,0089H,0016H,TOTAL
);
END AddSum;

BEGIN
  FOR I := 1 TO 64 DO BUFFER[I] := CHR(I) END;
  TOTAL := 0;
  AddSum(64);
  WriteString('1 + 2 + ... + 64 = '); WriteCard(TOTAL, 1); WriteLn  (* 2080 *)
END SumDemo.
