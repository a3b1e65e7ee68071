MODULE KeyDemo;
(* GetKey looks into the BIOS keyboard buffer (INT 16H) without waiting.
   Its body is the CODE statement that ZARVO makes from getkey.src:
       zarvo getkey.src N M
   writes getkey.INL beside the source; its text is pasted below.
   getkey.src expects a near procedure whose parameters are pushed from
   left to right and whose frame the compiler builds with PUSH BP /
   MOV BP,SP: the address of Ready at [BP+4], of Key at [BP+8]. Ready
   is stored as one byte: 1 when a key was taken, 0 otherwise. *)

FROM InOut IMPORT WriteString, WriteCard, WriteLn;

PROCEDURE GetKey(VAR Key: CARDINAL; VAR Ready: BOOLEAN);
BEGIN
CODE (
0032H,00DBH
,00B4H,0001H
,00CDH,0016H
,0074H,000CH
,00B4H,0000H
,00CDH,0016H
,00C4H,007EH,0008H
,0026H,0089H,0005H
,00FEH,00C3H
,00C4H,007EH,0004H
,0026H,0088H,001DH
);
END GetKey;

VAR
  Key: CARDINAL;
  Ready: BOOLEAN;

BEGIN
  WriteString('Press keys; Esc ends.'); WriteLn;
  REPEAT
    GetKey(Key, Ready);
    IF Ready THEN
      WriteString('scan code '); WriteCard(Key DIV 256, 1);
      WriteString(', character '); WriteCard(Key MOD 256, 1); WriteLn
    END
  UNTIL Ready AND (Key MOD 256 = 27)
END KeyDemo.
