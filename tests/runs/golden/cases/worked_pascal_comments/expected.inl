INLINE(
$90                     (*START     NOP  ;do nothing                   *)
/$01/$02
                        (*          DB 1,2                             *)
/$F8                    (*          CLC                                *)
);
