CODE (
                        (*            ; outputs in Modula-2 with the so*)
0001H,0002H,0003H,0004H,0005H,0006H,0007H
                        (*          DB 1,2,3,4,5,6,7                   *)
,0090H                  (*NINECHAR NOP                                 *)
,00F8H                  (*TENCHARSCLC                                  *)
,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H
,0000H
                        (*TWELVECHDS 20                                *)
,0026H,00C7H,0087H,0034H,0012H,0078H,0056H
                        (*          MOV ES:WORD PTR [BX+1234H],5678H   *)
,00C7H,0080H,0034H,0012H,0078H,0056H
                        (*          MOV WORD PTR [BX+SI+1234H],5678H   *)
,0090H                  (*          NOP  ;[*nested*] and *] closed     *)
                        (*MINUS     EQU -1                             *)
                        (*                                             *)
{*=256}
                        (*          ORG 100H                           *)
                        (*          ELSE                               *)
,0058H,0059H,0000H,0001H,0002H,0003H
                        (*ABCDEFGH  DB 'XY',0,1,2,3 ;exactly six bytes *)
,0090H                  (*          NOP  ;a comment that is cut here: [*)
);
2 Errors occurred.
